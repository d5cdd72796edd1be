/*
 * Parses a mountinfo-style table into entries and queries it: options in the super-block option
 * list, and which mount holds a path. Every test reads the same recorded kTable, so entry indices
 * follow its line order with the malformed line dropped.
 */
#include <gtest/gtest.h>

#include "ParamName.h"
#include "platform/MountTable.h"

namespace {

using testsupport::PrintTo;

// A recorded table: the root, a DVD, an image mounted through a loop device,
// a FUSE disc whose subtype names iso9660, a label with a blank, and a second
// mount over /mnt/disc that hides the first.
constexpr const char* kTable =
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
    "40 22 11:0 / /media/alice/DVD_2009 ro,nosuid,nodev shared:7 - iso9660 /dev/sr0 "
    "ro,nojoliet,check=s,map=n,blocksize=2048,iocharset=utf8\n"
    "41 22 7:3 / /mnt/image ro,relatime - udf /dev/loop3 ro\n"
    "42 22 0:55 / /tmp/fault\\040disc ro,nosuid - fuse.iso9660 velmora-faultfs ro,user_id=0\n"
    "garbage line\n"
    "43 22 0:60 / /mnt/disc rw - tmpfs tmpfs rw\n"
    "44 22 0:61 / /mnt/disc rw - tmpfs second rw\n";

TEST(MountTable, ParsesFieldsAndUnescapesBlanks) {
  const auto table = platform::ParseMountInfo(kTable);
  // Seven lines give six entries because the garbage line is skipped, which puts the FUSE entry at
  // index 3.
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(table[1].mountPoint, "/media/alice/DVD_2009");
  EXPECT_EQ(table[1].fsType, "iso9660");
  EXPECT_EQ(table[1].source, "/dev/sr0");
  // The major number comes from the 11:0 field.
  EXPECT_EQ(table[1].major, 11u);
  EXPECT_TRUE(platform::HasMountOption(table[1].superOptions, "nojoliet"));
  // Options match whole, so joliet is not found inside nojoliet.
  EXPECT_FALSE(platform::HasMountOption(table[1].superOptions, "joliet"));
  EXPECT_EQ(platform::MountOptionValue(table[1].superOptions, "map"), "n");
  EXPECT_EQ(platform::MountOptionValue(table[1].superOptions, "session"), std::nullopt);
  // The escaped \040 turns into a blank.
  EXPECT_EQ(table[3].mountPoint, "/tmp/fault disc");
  EXPECT_EQ(table[3].fsType, "fuse.iso9660");
}

struct HoldingCase {
  const char* name;
  const char* path;
  const char* expectedSource;
};

class MountHoldingTest : public ::testing::TestWithParam<HoldingCase> {};

// The holding mount is the longest mount point that is a whole-component prefix of the path, and
// the later line wins for equal points; SimilarNameIsNotInside therefore falls back to the root.
TEST_P(MountHoldingTest, FindsTheInnermostMount) {
  const auto table = platform::ParseMountInfo(kTable);
  const auto entry = platform::MountHolding(table, GetParam().path);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->source, GetParam().expectedSource);
}

// ".." is resolved before matching, so /mnt/image/../disc/y lands under /mnt/disc.
INSTANTIATE_TEST_SUITE_P(
    Paths, MountHoldingTest,
    ::testing::Values(
        HoldingCase{"FileOnTheDvd", "/media/alice/DVD_2009/VIDEO_TS/a.vob", "/dev/sr0"},
        HoldingCase{"MountPointItself", "/media/alice/DVD_2009", "/dev/sr0"},
        HoldingCase{"SimilarNameIsNotInside", "/media/alice/DVD_20091/x", "/dev/vda1"},
        HoldingCase{"BlankInMountPoint", "/tmp/fault disc/a", "velmora-faultfs"},
        HoldingCase{"LaterMountHidesEarlier", "/mnt/disc/x", "second"},
        HoldingCase{"DotDotIsResolved", "/mnt/image/../disc/y", "second"}),
    testsupport::RowName());

}  // namespace
