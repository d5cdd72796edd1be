// The swapped-disc check: which differences make another disc, read from a
// drive table, and the search for the drive that holds a disc now.

#include <gtest/gtest.h>

#include <map>

#include "engine/DiscIdentity.h"

namespace {

// The identity the comparisons start from; each row changes one field of a copy of it.
const TDiscIdentity kSaved{.Label = "BACKUP_2009",
                           .FileSystem = "iso9660",
                           .Serial = 0x12345678,
                           .TotalBytes = 4700000000};

// Copies kSaved and applies one change, so each row differs from it in a single field.
TDiscIdentity With(void (*AChange)(TDiscIdentity&)) {
  TDiscIdentity disc = kSaved;
  AChange(disc);
  return disc;
}

struct SameDiscRow {
  const char* Name;
  TDiscIdentity InDrive;
  bool Same;
};

void PrintTo(const SameDiscRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class SameDiscTable : public testing::TestWithParam<SameDiscRow> {};

// SameDisc must match only when label (case included), file system, serial and size all agree; an
// empty identity matches nothing saved.
TEST_P(SameDiscTable, ComparesEveryField) {
  EXPECT_EQ(SameDisc(kSaved, GetParam().InDrive), GetParam().Same);
}

INSTANTIATE_TEST_SUITE_P(
    Discs, SameDiscTable,
    testing::Values(
        SameDiscRow{.Name = "TheSameDisc", .InDrive = kSaved, .Same = true},
        SameDiscRow{.Name = "AnotherLabel",
                    .InDrive = With([](TDiscIdentity& ADisc) { ADisc.Label = "BACKUP_2010"; }),
                    .Same = false},
        SameDiscRow{.Name = "LabelCaseDiffers",
                    .InDrive = With([](TDiscIdentity& ADisc) { ADisc.Label = "backup_2009"; }),
                    .Same = false},
        SameDiscRow{.Name = "AnotherFileSystem",
                    .InDrive = With([](TDiscIdentity& ADisc) { ADisc.FileSystem = "udf"; }),
                    .Same = false},
        SameDiscRow{.Name = "AnotherSerial",
                    .InDrive = With([](TDiscIdentity& ADisc) { ADisc.Serial = 0x12345679; }),
                    .Same = false},
        SameDiscRow{.Name = "AnotherSize",
                    .InDrive = With([](TDiscIdentity& ADisc) { ADisc.TotalBytes -= 2048; }),
                    .Same = false},
        SameDiscRow{.Name = "NoDiscInTheDrive", .InDrive = {}, .Same = false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Two drives; /dev/sr1 is empty, /media/b holds the saved disc.
class RecordedDriveTable : public platform::IDriveTable {
 public:
  // Lists three optical drives. /dev/sr1 has no volume, and /media/a and /media/b agree in serial,
  // file system and size, so only the label tells b's disc from a's.
  std::vector<platform::DriveListing> ListDrives() override {
    return {{"/dev/sr1", platform::DriveTypeCode::Optical},
            {"/media/a", platform::DriveTypeCode::Optical},
            {"/media/b", platform::DriveTypeCode::Optical}};
  }
  // Returning false means no readable volume, so the identity fields stay at their defaults.
  bool QueryVolume(const std::string& ADesignator, platform::VolumeInfo& AInfo) override {
    if (ADesignator == "/dev/sr1") return false;
    AInfo.label = ADesignator == "/media/b" ? "BACKUP_2009" : "MUSIC";
    AInfo.serialNumber = 0x12345678;
    AInfo.fileSystemName = "iso9660";
    return true;
  }
  std::optional<platform::DiskSpace> QueryDiskSpace(const std::string& ADesignator) override {
    if (ADesignator == "/dev/sr1") return std::nullopt;
    // The second value equals kSaved.TotalBytes, which the disc read from /media/b must report as
    // its size.
    return platform::DiskSpace{0, 4700000000};
  }
};

TEST(DiscIdentity, ReadsLabelFileSystemSerialAndSizeFromTheDrive) {
  RecordedDriveTable table;
  EXPECT_EQ(ReadDiscIdentity(table, "/media/b"), kSaved);
  // A drive without a volume reads as the empty identity.
  EXPECT_EQ(ReadDiscIdentity(table, "/dev/sr1"), TDiscIdentity{});
}

TEST(DiscIdentity, FindsTheDriveThatHoldsTheDiscNow) {
  RecordedDriveTable table;
  EXPECT_EQ(FindDiscDrive(table, kSaved), "/media/b");
  // With serial 1 no drive matches, since every listed volume reports the saved serial.
  EXPECT_EQ(FindDiscDrive(table, With([](TDiscIdentity& ADisc) { ADisc.Serial = 1; })),
            std::nullopt);
  // A disc without a readable volume is in no drive, not in every empty one.
  EXPECT_EQ(FindDiscDrive(table, {}), std::nullopt);
}

TEST(DiscIdentity, TextNamesLabelFileSystemAndSize) {
  // Sizes print in decimal units with two decimals: 4700000000 bytes is 4.70 GB.
  EXPECT_EQ(DiscText(kSaved), "BACKUP_2009 [iso9660, 4.70 GB]");
  // An empty label shows as "(no label)", and a zero size is left out together with its comma.
  EXPECT_EQ(DiscText({.Label = "", .FileSystem = "udf", .Serial = 0, .TotalBytes = 0}),
            "(no label) [udf]");
}

}  // namespace
