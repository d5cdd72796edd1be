// The wizard's rules without a window: the bottom buttons on each page, the
// drive list, the target's drive and warning, the web addresses.

#include <gtest/gtest.h>

#include <filesystem>

#include "ParamName.h"
#include "TempDir.h"
#include "support/ProductSite.h"
#include "wizard/DriveList.h"
#include "wizard/TargetInfo.h"
#include "wizard/WebLinks.h"
#include "wizard/WizardButtons.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;

// A buttons row gives a page state and the full button state expected for it, compared field by
// field below.
struct ButtonsCase {
  const char* name;
  TWizardState state;
  TButtonState expected;
};

// The defaults put the target "/" on a fixed drive, the source at "/media/disc" and the root node
// unchecked. Rows override only the fields they test.
TWizardState State(int page, const char* selected, TDriveType targetType = dtFixed,
                   const char* target = "/", const char* source = "/media/disc",
                   int root = NodeStateUnchecked) {
  TWizardState s;
  s.PageIndex = page;
  s.SelectedDrive = selected;
  s.TargetType = targetType;
  s.TargetDrive = target;
  s.SourceDrive = source;
  s.RootNodeState = root;
  return s;
}

TButtonState Buttons(bool prev, bool cancel, bool next, const char* caption, TButtonGlyph glyph) {
  TButtonState b;
  b.PrevVisible = prev;
  b.CancelVisible = cancel;
  b.NextEnabled = next;
  b.NextCaption = caption;
  b.NextGlyph = glyph;
  return b;
}

class ButtonsTable : public ::testing::TestWithParam<ButtonsCase> {};

TEST_P(ButtonsTable, BackExitAndNextFollowThePage) {
  const ButtonsCase& c = GetParam();
  // ComputeButtons takes only the state value, so no window is needed to check the rules.
  const TButtonState b = ComputeButtons(c.state);
  EXPECT_EQ(b.PrevVisible, c.expected.PrevVisible);
  EXPECT_EQ(b.CancelVisible, c.expected.CancelVisible);
  EXPECT_EQ(b.NextEnabled, c.expected.NextEnabled);
  EXPECT_EQ(b.NextCaption, c.expected.NextCaption);
  EXPECT_EQ(b.NextGlyph, c.expected.NextGlyph);
}

// Next needs a selected drive on the drive and target pages. On the target page it also needs a
// known target that is not the source. On the files page it needs root state 2 or 3 rather than
// unchecked. Both log rows enable Next, hide Cancel and show Exit, with or without a drive. Each
// caption ends in two spaces.
INSTANTIATE_TEST_SUITE_P(
    Pages, ButtonsTable,
    ::testing::Values(ButtonsCase{"drive_page_with_a_drive", State(wpDrive, "/media/disc"),
                                  Buttons(false, true, true, "Next  ", bgRightArrow)},
                      ButtonsCase{"drive_page_without_a_drive", State(wpDrive, ""),
                                  Buttons(false, true, false, "Next  ", bgRightArrow)},
                      ButtonsCase{"target_page_with_another_known_drive",
                                  State(wpTarget, "/media/disc"),
                                  Buttons(true, true, true, "Next  ", bgRightArrow)},
                      ButtonsCase{"target_page_without_a_drive", State(wpTarget, ""),
                                  Buttons(true, true, false, "Next  ", bgRightArrow)},
                      ButtonsCase{"target_page_unknown_target",
                                  State(wpTarget, "/media/disc", dtUnknown, ""),
                                  Buttons(true, true, false, "Next  ", bgRightArrow)},
                      ButtonsCase{"target_page_target_on_the_source",
                                  State(wpTarget, "/media/disc", dtCDROM, "/media/disc"),
                                  Buttons(true, true, false, "Next  ", bgRightArrow)},
                      ButtonsCase{"file_page_nothing_ticked", State(wpFiles, "/media/disc"),
                                  Buttons(true, true, false, "Save  ", bgFloppy)},
                      ButtonsCase{"file_page_root_ticked",
                                  State(wpFiles, "/media/disc", dtFixed, "/", "/media/disc", 2),
                                  Buttons(true, true, true, "Save  ", bgFloppy)},
                      ButtonsCase{"file_page_root_partly_ticked",
                                  State(wpFiles, "/media/disc", dtFixed, "/", "/media/disc", 3),
                                  Buttons(true, true, true, "Save  ", bgFloppy)},
                      ButtonsCase{"log_page_with_a_drive", State(wpLog, "/media/disc"),
                                  Buttons(true, false, true, "Exit  ", bgCheck)},
                      ButtonsCase{"log_page_without_a_drive", State(wpLog, ""),
                                  Buttons(true, false, true, "Exit  ", bgCheck)}),
    testsupport::RowName());

// The designator fills both Letter and RootPathName, so in these tests a drive's name and root
// path are the same text.
TVolumeInformationRecord Record(const char* designator, TDriveType type, const char* fs,
                                const char* label = "") {
  TVolumeInformationRecord r;
  r.Letter = designator;
  r.RootPathName = designator;
  r.DriveType = type;
  r.FileSystemName = fs;
  r.VolumeName = label;
  return r;
}

// Table order is kept. Only dtCDROM entries with a file system name are listed, so the empty
// drive, the dtUnknown entry and the fixed and removable drives drop out. The caption reads
// designator, " : ", label, then the file system in brackets.
TEST(DriveList, ListsOpticalDrivesWithAReadableDiscInTableOrder) {
  const std::vector<TVolumeInformationRecord> drives = {
      Record("/", dtFixed, "ext4"),
      Record("/dev/sr1", dtCDROM, ""),  // empty drive
      Record("/media/a/BACKUP", dtCDROM, "iso9660", "BACKUP"),
      Record("/media/a/GONE", dtUnknown, "iso9660", "GONE"),  // taken away
      Record("/media/a/PHOTOS", dtCDROM, "udf", "PHOTOS"),
      Record("/media/a/STICK", dtFloppy, "vfat", "STICK"),
  };
  const auto listed = ListedDrives(drives);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Designator, "/media/a/BACKUP");
  EXPECT_EQ(listed[0].Caption, "/media/a/BACKUP : BACKUP [iso9660]");
  EXPECT_EQ(listed[1].Designator, "/media/a/PHOTOS");
}

// fsType is fixed at ext4; these tests vary only the mount point.
platform::MountEntry Mount(const fs::path& at) {
  platform::MountEntry e;
  e.mountPoint = at;
  e.fsType = "ext4";
  return e;
}

// An existing folder is not enough: the path counts as mounted only when the mount table lists it.
// Otherwise CheckDriveAvailable throws NoDriveException.
TEST(DriveList, AnEmptyMountPointFolderIsNoDisc) {
  testsupport::TempDir dir;
  fs::create_directory(dir / "disc");  // left behind by an unmounted disc
  const std::string disc = (dir / "disc").string();
  EXPECT_FALSE(IsDriveMounted(disc, {Mount("/")}));
  EXPECT_THROW(CheckDriveAvailable(disc, {Mount("/")}), NoDriveException);
  EXPECT_TRUE(IsDriveMounted(disc, {Mount("/"), Mount(dir / "disc")}));
  EXPECT_NO_THROW(CheckDriveAvailable(disc, {Mount("/"), Mount(dir / "disc")}));
  // With an empty table the throw is expected. The message names the path as given, between "Drive
  // " and " is not available.".
  try {
    CheckDriveAvailable(disc, {});
  } catch (const NoDriveException& e) {
    EXPECT_EQ(std::string(e.what()), "Drive " + disc + " is not available.");
  }
}

class TargetDrive : public ::testing::Test {
 protected:
  // Builds disk/data, disc, and a link to disk/data, then a table mounting "/", disk and disc. The
  // table uses root, the canonical temp path, so paths reached by following the link match its
  // entries.
  TargetDrive() {
    fs::create_directories(dir / "disk" / "data");
    fs::create_directories(dir / "disc");
    fs::create_directory_symlink(dir / "disk" / "data", dir / "link");
    table = {Mount("/"), Mount(root / "disk"), Mount(root / "disc")};
  }
  testsupport::TempDir dir;
  // canonical resolves any links in the temp folder's own path. dir is declared first, so it is
  // already built when this member is initialized.
  fs::path root = fs::canonical(dir.path());
  std::vector<platform::MountEntry> table;
};

// The result is the deepest table mount that holds the nearest existing folder. disk/new/deeper
// does not exist, so disk/ is used. link/new resolves through the link to disk, and elsewhere
// falls back to "/".
TEST_F(TargetDrive, IsTheMountOfTheNearestExistingFolder) {
  EXPECT_EQ(TargetDrivePart((root / "disk" / "data").string(), table), (root / "disk").string());
  EXPECT_EQ(TargetDrivePart((root / "disk" / "new" / "deeper").string(), table),
            (root / "disk").string());
  EXPECT_EQ(TargetDrivePart((root / "disc" / "restore").string(), table), (root / "disc").string());
  EXPECT_EQ(TargetDrivePart((root / "link" / "new").string(), table), (root / "disk").string())
      << "a link is followed to the drive it leads to";
  EXPECT_EQ(TargetDrivePart((root / "elsewhere").string(), table), "/");
}

// A path that is not absolute names no drive, so the result is empty rather than resolved against
// the working directory.
TEST_F(TargetDrive, RelativeOrEmptyTextNamesNoDrive) {
  EXPECT_EQ(TargetDrivePart("", table), "");
  EXPECT_EQ(TargetDrivePart("out", table), "");
  EXPECT_EQ(TargetDrivePart("./disk", table), "");
}

struct WarningCase {
  const char* name;
  TDriveType type;
  const char* target;
  bool freeIsEnough;
  const char* expected;
};

class TargetWarnings : public ::testing::TestWithParam<WarningCase> {};

// At most one reason is given, in priority order. An unknown drive beats a target that is the
// source, which beats low free space. No reason gives "". The source is always "/media/disc".
TEST_P(TargetWarnings, OneReasonAtMost) {
  const WarningCase& c = GetParam();
  EXPECT_EQ(TargetWarning(c.type, c.target, "/media/disc", c.freeIsEnough), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, TargetWarnings,
    ::testing::Values(
        WarningCase{"none", dtFixed, "/", true, ""},
        WarningCase{"unknown_drive_first", dtUnknown, "/media/disc", false,
                    "Warning:\n  -  target directory is incorrect\n"},
        WarningCase{"same_drive_before_free_space", dtCDROM, "/media/disc", false,
                    "Warning:\n  -  the target drive cannot be the same as the source drive\n"},
        WarningCase{"not_enough_free_space", dtFixed, "/", false,
                    "Warning:\n  -  it is possible the target drive does not have enough free "
                    "space to store all the files which are going to be recovered\n"}),
    testsupport::RowName());

// The anchor is step 6 + 2 × page index, so 0 gives step6 and 3 gives step12.
TEST(WebLinks, HowItWorksStepPerPage) {
  const std::string page = std::string(support::ProductSite) + "/how_it_works_cd.html";
  EXPECT_EQ(HowItWorksUrl(0), page + "#step6");
  EXPECT_EQ(HowItWorksUrl(1), page + "#step8");
  EXPECT_EQ(HowItWorksUrl(2), page + "#step10");
  EXPECT_EQ(HowItWorksUrl(3), page + "#step12");
  EXPECT_EQ(ClosingPageUrl(), std::string(support::ProductSite) + "/like.html");
  EXPECT_EQ(ProductPageUrl(), std::string(support::ProductSite) + "/velmorafree.html");
}

// Each listed context maps to a qrc help file named by its number. 0 and the unlisted 205 fall
// back to HelpContentsPath.
TEST(WebLinks, EveryContextHasItsTopic) {
  for (int context : {201, 202, 203, 204, 900})
    EXPECT_EQ(HelpTopicPath(context), "qrc:/help/" + std::to_string(context) + ".html");
  EXPECT_EQ(HelpTopicPath(0), HelpContentsPath);
  EXPECT_EQ(HelpTopicPath(205), HelpContentsPath);
}

}  // namespace
