// How records live on in the drive table across refreshes, the volume query of
// one record, and the caption of a drive in the drive list.

#include <gtest/gtest.h>

#include "ParamName.h"
#include "SystemFixture.h"
#include "engine/uDiskUtils.h"

namespace {

using drivetest::MountLine;
using testsupport::PrintTo;

// Each test starts with an empty global Drives table. The system has a fixed disk vda, an optical
// drive sr0 with its third field set, and a label link from DVD_2009 to sr0. TearDown empties
// Drives again so no records reach other tests.
class DriveRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    Drives.clear();
    system.AddDevice({"vda", "254:0", false, ""});
    system.AddDevice({"sr0", "11:0", true, ""});
    system.AddLabelLink("DVD_2009", "sr0");
  }
  void TearDown() override { Drives.clear(); }

  // Throws when no record has the designator, so a missing record fails the test with a message.
  const TVolumeInformationRecord& Record(const std::string& designator) {
    const auto* rec = FindDrive(designator);
    if (!rec) throw std::runtime_error("no record of " + designator);
    return *rec;
  }

  // The root file system on vda; every refresh below keeps it mounted.
  const std::string root = MountLine("254:0", "/", "ext4", "/dev/vda");
  // A disc in sr0 mounted below /media; its label matches the link set in SetUp.
  const std::string dvd = MountLine("11:0", "/media/alice/DVD_2009", "iso9660", "/dev/sr0");
  drivetest::SystemFixture system;
};

TEST_F(DriveRecords, UnpluggedDriveKeepsItsNamesAsUnknown) {
  system.SetMountTable(root + dvd);
  const auto table = system.MakeTable();
  // The same table object is refreshed again after the fixture changes, and later results follow
  // those changes.
  UpdateDrives(*table);
  ASSERT_EQ(Record("/media/alice/DVD_2009").DriveType, dtCDROM);

  system.SetMountTable(root);
  system.RemoveDevice("sr0");
  // The mount record survives with dtUnknown but keeps its label and file system; nothing is
  // listed under /dev/sr0 because the device is gone.
  UpdateDrives(*table);

  const auto& gone = Record("/media/alice/DVD_2009");
  EXPECT_EQ(gone.DriveType, dtUnknown);
  EXPECT_EQ(gone.VolumeName, "DVD_2009");
  EXPECT_EQ(gone.FileSystemName, "iso9660");
  EXPECT_EQ(FindDrive("/dev/sr0"), nullptr);
  EXPECT_EQ(Record("/").DriveType, dtFixed);
  ASSERT_EQ(Drives.size(), 2u);
  // Records stay in designator order, "/" before "/media/...".
  EXPECT_LT(Drives[0].Letter, Drives[1].Letter);
}

TEST_F(DriveRecords, EjectedDiscLeavesAnEmptyOpticalDrive) {
  system.SetMountTable(root + dvd);
  const auto table = system.MakeTable();
  UpdateDrives(*table);

  system.SetMountTable(root);
  // Ejecting leaves the device present but unmounted, so the mount record turns dtUnknown and the
  // drive is listed by its device path as an empty dtCDROM.
  UpdateDrives(*table);

  EXPECT_EQ(Record("/media/alice/DVD_2009").DriveType, dtUnknown);
  const auto& empty = Record("/dev/sr0");
  EXPECT_EQ(empty.DriveType, dtCDROM);
  EXPECT_EQ(empty.FileSystemName, "");
  EXPECT_EQ(empty.VolumeName, "");

  // The disc comes back: the old record is a drive again.
  system.SetMountTable(root + dvd);
  UpdateDrives(*table);
  EXPECT_EQ(Record("/media/alice/DVD_2009").DriveType, dtCDROM);
  EXPECT_EQ(Record("/dev/sr0").DriveType, dtUnknown);
  // Three records: "/", the mount point, and /dev/sr0, which is now dtUnknown.
  EXPECT_EQ(Drives.size(), 3u);
}

TEST_F(DriveRecords, FailedQueryEmptiesNamesAndKeepsNumbersAndType) {
  system.SetMountTable(root);
  const auto table = system.MakeTable();
  TVolumeInformationRecord rec;
  rec.VolumeName = "OLD";
  rec.FileSystemName = "iso9660";
  rec.SerialNumber = 7;
  rec.MaximumComponentLength = 9;
  rec.FileSystemFlags = 3;
  rec.DriveType = dtCDROM;

  // sr0 is not mounted in this table, so the query fails. Letter and RootPathName still take the
  // designator and the names are emptied, while the numbers and the type keep their old values.
  EXPECT_FALSE(ReadVolumeInformation(*table, "/dev/sr0", rec));

  EXPECT_EQ(rec.Letter, "/dev/sr0");
  EXPECT_EQ(rec.RootPathName, "/dev/sr0");
  EXPECT_EQ(rec.VolumeName, "");
  EXPECT_EQ(rec.FileSystemName, "");
  EXPECT_EQ(rec.SerialNumber, 7u);
  EXPECT_EQ(rec.MaximumComponentLength, 9u);
  EXPECT_EQ(rec.FileSystemFlags, 3u);
  EXPECT_EQ(rec.DriveType, dtCDROM);
}

TEST_F(DriveRecords, SuccessfulQueryFillsEverythingButType) {
  system.SetMountTable(root + dvd);
  const auto table = system.MakeTable();
  TVolumeInformationRecord rec;
  rec.DriveType = dtRAM;
  // A successful query fills in the names, a component length of 255 and flags of 1, but leaves
  // the preset type dtRAM alone.
  EXPECT_TRUE(ReadVolumeInformation(*table, "/media/alice/DVD_2009", rec));
  EXPECT_EQ(rec.VolumeName, "DVD_2009");
  EXPECT_EQ(rec.FileSystemName, "iso9660");
  EXPECT_EQ(rec.MaximumComponentLength, 255u);
  EXPECT_EQ(rec.FileSystemFlags, 1u);
  EXPECT_EQ(rec.DriveType, dtRAM);

  TDiskSpace space;
  // Free and total bytes are the fixture's answers for the mounted disc.
  ASSERT_TRUE(ReadDiskSpace(*table, "/media/alice/DVD_2009", space));
  EXPECT_EQ(space.FreeBytes, 1500000u);
  EXPECT_EQ(space.TotalBytes, 4700000000u);
  // No space is given for an unmounted device path or for a relative path.
  EXPECT_FALSE(ReadDiskSpace(*table, "/dev/sr0", space));
  EXPECT_FALSE(ReadDiskSpace(*table, "relative/folder", space));
  // A folder on no listed drive (below a bind mount, say) has its volume's space.
  EXPECT_TRUE(ReadDiskSpace(*table, "/srv/www/site", space));
}

// NoDriveException is caught both as CustomDriveException and as std::runtime_error, and keeps its
// message either way.
TEST(DriveExceptions, NoDriveIsACustomDriveError) {
  try {
    throw NoDriveException("drive /dev/sr0 is not ready");
  } catch (const CustomDriveException& e) {
    EXPECT_STREQ(e.what(), "drive /dev/sr0 is not ready");
  }
  // Code that knows only the standard exceptions still reports it.
  try {
    throw NoDriveException("no disc in /dev/sr0");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no disc in /dev/sr0");
  }
}

struct CaptionCase {
  const char* name;
  const char* letter;
  const char* label;
  const char* fileSystem;
  const char* caption;
};

class VolumeCaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(VolumeCaptionTest, NamesDriveLabelAndFileSystem) {
  TVolumeInformationRecord rec;
  rec.Letter = GetParam().letter;
  rec.VolumeName = GetParam().label;
  rec.FileSystemName = GetParam().fileSystem;
  // The caption is "letter : label", with " [file system]" added only when a file system is named,
  // so an empty label leaves two spaces before the bracket.
  EXPECT_EQ(VolumeCaption(rec), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Records, VolumeCaptionTest,
    ::testing::Values(CaptionCase{"DiscWithLabel", "/media/alice/BACKUP_2009", "BACKUP_2009",
                                  "iso9660", "/media/alice/BACKUP_2009 : BACKUP_2009 [iso9660]"},
                      CaptionCase{"DiscWithoutLabel", "/mnt/image", "", "udf",
                                  "/mnt/image :  [udf]"},
                      CaptionCase{"LabelButNoFileSystem", "/dev/sr0", "OLD", "", "/dev/sr0 : OLD"},
                      CaptionCase{"NeitherLabelNorFileSystem", "/dev/sr0", "", "", "/dev/sr0 : "}),
    testsupport::RowName());

}  // namespace
