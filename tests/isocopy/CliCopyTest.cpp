// velmora-cli copy on the damaged disc, as a file of the fault file system,
// through a loop device over its image and on the image file itself, and
// copy --device refusing what it cannot read.

#include <gtest/gtest.h>

#include <optional>

#include "../iso/DiscImages.h"
#include "CopyRun.h"
#include "DamagedDisc.h"
#include "FaultDisc.h"
#include "LoopDevice.h"
#include "ParamName.h"
#include "TempDir.h"
#include "platform/Iso9660Extents.h"
#include "platform/UnbufferedFile.h"

namespace isocopy {
namespace {

using testsupport::FaultDisc;
using testsupport::LoopDevice;
using testsupport::PrintTo;
using testsupport::TempDir;

// Builds the one read-path line the CLI is expected to print: the words "read path", a tab, then
// the text platform::ReadPathText gives for the path. Expected and actual lines therefore share
// the platform's own spelling.
std::string ReadPathLine(platform::ReadPath path) {
  return std::string("read path\t") + platform::ReadPathText(path);
}

// Where the copy reads the movie from. It decides which folder the fault file system serves, where
// its bad sectors lie, and which arguments the CLI gets, as the branches of the test below show.
enum class Source {
  FileOnTheFaultFs,  // copy MOUNT/Movies/...: the tree served with the movie's sectors bad
  LoopDevice,        // copy --device /dev/loopN /Movies/...: the image served with them bad
  ImageFile,         // copy --device MOUNT/disc.iso /Movies/...
};

// One instance of the parameterised copy. RowName turns name into the instance's suffix, and path
// is the read path the CLI must report once for this source.
struct DamagedCopyRow {
  const char* name;
  Source source;
  platform::ReadPath path;
};

class CliCopyOfTheDamagedDisc : public testing::TestWithParam<DamagedCopyRow> {};

TEST_P(CliCopyOfTheDamagedDisc, ZerosExactlyTheBadSectorsAndSaysTheReadPathOnce) {
  const auto& row = GetParam();
  TempDir work;
  WriteTree(work / "tree");
  testsupport::FaultDiscOptions options;
  options.trace = true;
  // disc is declared before loop, so loop is destroyed first on every way out of the test, an
  // ASSERT's early return included.
  std::optional<FaultDisc> disc;
  std::optional<LoopDevice> loop;  // detached before the disc unmounts
  // For the file case the faults sit in the movie's own path at offset 0. For the image cases
  // faultPath and base are replaced below by the image's path and the movie's byte offset inside
  // it, so the same sectors of the movie are failed inside the image.
  std::string faultPath = std::string("/") + kMovie;
  std::int64_t base = 0;
  std::vector<std::string> args;
  std::string sourceName;
  if (row.source == Source::FileOnTheFaultFs) {
    disc.emplace(work / "tree", MovieFaults(faultPath, 0), options);
    sourceName = (*disc / kMovie).string();
    args = {sourceName};
  } else {
    // The image gets a folder of its own, so the fault file system serves only disc.iso and not
    // the tree it was made from.
    std::filesystem::create_directory(work / "source");
    MakeImage(work / "tree", work / "source" / "disc.iso");
    faultPath = "/disc.iso";
    // The offset is measured on the image before the fault disc is mounted, because MovieFaults
    // needs it to place the bad ranges inside the image.
    base = MovieOffsetInImage(work / "source" / "disc.iso");
    disc.emplace(work / "source", MovieFaults(faultPath, base), options);
    std::filesystem::path device = *disc / "disc.iso";
    if (row.source == Source::LoopDevice) {
      loop.emplace(device);
      ASSERT_TRUE(loop->directIo()) << "the loop driver reads its backing file through the cache";
      device = loop->device();
    }
    // sourceName is device, colon, path on disc, the form the CLI names its source by in its first
    // event line. The file case names the mounted path alone.
    sourceName = device.string() + ":/" + kMovie;
    args = {"--device", device.string(), std::string("/") + kMovie};
  }

  const auto run = RunCliCopy(args, work / "saved" / "movie.mpg");

  EXPECT_EQ(run.exitCode, 0) << run.err;
  ASSERT_FALSE(run.lines.empty());
  // The first event line holds fseStartFile, the source name, the movie's size in bytes from the
  // tree and fscNormal, separated by tabs.
  EXPECT_EQ(run.lines.front(), "fseStartFile\t" + sourceName + "\t" +
                                   std::to_string(TreeFile(kMovie).size()) + "\tfscNormal");
  // The count of 3 in this line must agree with the sectors MovieFaults marks bad.
  EXPECT_EQ(run.lines.back(), "saved (3 unreadable sectors filled with zeros)");
  // Exactly one read-path line, however many reads the copy makes.
  EXPECT_EQ(run.readPathLines, std::vector<std::string>{ReadPathLine(row.path)});
  EXPECT_EQ(run.failedAttempts, ExpectedFailedAttempts());
  EXPECT_EQ(run.saved.size(), SavedMovie().size());
  EXPECT_TRUE(run.saved == SavedMovie()) << "not the movie with zeros in its bad sectors";
  // Uses the fault file system's trace, turned on through options.trace above, to check that
  // failures fell only in the bad sectors, located by faultPath and base, for reads made in runs.
  ExpectOnlyBadSectorsFailed(*disc, faultPath, base, ReadShape::Runs);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CliCopyOfTheDamagedDisc,
    testing::Values(DamagedCopyRow{"FileOnTheFaultFsReadsDirect", Source::FileOnTheFaultFs,
                                   platform::ReadPath::Direct},
                    DamagedCopyRow{"LoopDeviceReadsAtTheExtents", Source::LoopDevice,
                                   platform::ReadPath::Device},
                    DamagedCopyRow{"ImageFileReadsAtTheExtents", Source::ImageFile,
                                   platform::ReadPath::Device}),
    testsupport::RowName());

// ramfs refuses O_DIRECT (EINVAL at open), as the kernel's iso9660 driver
// does; without a disc's mount behind it the file is read through the cache.
TEST(CliCopy, FileWhereDirectReadsAreRefusedIsReadThroughTheCache) {
  TempDir work;
  RamFolder folder;
  WriteTree(folder.path());

  const auto run = RunCliCopy({(folder / kMovie).string()}, work / "movie.mpg");

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.readPathLines, std::vector<std::string>{ReadPathLine(platform::ReadPath::Cache)});
  EXPECT_EQ(run.lines.back(), "saved");
  EXPECT_TRUE(run.failedAttempts.empty());
  EXPECT_TRUE(run.saved == TreeFile(kMovie));
}

// A file recorded in two extents, in the directory's order rather than the
// disc's (the iso tests' "sections" image), with the first sector of its
// second extent bad: the extents join, and only that sector is zeros.
TEST(CliCopy, MultiExtentFileOnADamagedLoopDevice) {
  // TheDiscs holds the images shared with the iso tests. A non-empty error means they could not be
  // built, and the test stops there.
  const auto& discs = isotest::TheDiscs();
  ASSERT_TRUE(discs.error.empty()) << discs.error;
  TempDir work;
  std::filesystem::create_directory(work / "source");
  std::filesystem::copy_file(discs["sections"].image, work / "source" / "sections.iso");
  std::string why;
  // Finds where /a.bin's extents lie in the copied image, so the fault can be placed at its second
  // extent's first byte.
  const auto extents = platform::FindIsoFileExtents(work / "source" / "sections.iso", "/a.bin",
                                                    platform::IsoNaming{}, why);
  ASSERT_TRUE(extents) << why;
  ASSERT_EQ(extents->extents.size(), 2u);
  // Two extents, the first 6144 bytes long, which is three 2048-byte sectors. So the bad sector
  // sits at byte 6144 of the saved file, the offset that failedAttempts and replace below use.
  ASSERT_EQ(extents->extents[0].length, 6144);
  const auto bad = extents->extents[1].offset;
  testsupport::FaultDiscOptions options;
  options.trace = true;
  // The fault line marks one sector of sections.iso bad: the byte range from bad to bad + 2048.
  FaultDisc disc(work / "source",
                 "bad /sections.iso " + std::to_string(bad) + " " + std::to_string(bad + 2048),
                 options);
  LoopDevice loop(disc / "sections.iso");

  const auto run = RunCliCopy({"--device", loop.device().string(), "/a.bin"}, work / "a.bin");

  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.readPathLines, std::vector<std::string>{ReadPathLine(platform::ReadPath::Device)});
  // Keyed by offset in the saved file: the sector at 6144 failed three times, and no other offset
  // failed.
  EXPECT_EQ(run.failedAttempts, (std::map<std::int64_t, int>{{6144, 3}}));
  // The first extent holds B.BIN's bytes and the second A.BIN's, so the joined file is their
  // concatenation. replace then zeroes the 2048 bytes from 6144, the first sector of the second
  // extent.
  auto expected = isotest::TreeFile("B.BIN") + isotest::TreeFile("A.BIN");
  expected.replace(6144, 2048, 2048, '\0');
  EXPECT_TRUE(run.saved == expected) << "not B's bytes, then A's with its first sector zeros";
  // Counts the requests the fault file system saw for that sector of the image itself. Three
  // attempts, all failed, matches the CLI's own count, so no read of that sector got through.
  const auto counted = disc.attempts("/sections.iso", static_cast<std::uint64_t>(bad),
                                     static_cast<std::uint64_t>(bad + 2048));
  EXPECT_EQ(counted.attempts, 3u);
  EXPECT_EQ(counted.failures, 3u);
}

// One refused copy --device. device is resolved against the work folder unless it is "$IMAGE", and
// reason must appear on standard error.
struct RefusedRow {
  const char* name;
  const char* device;  // in the work folder; "$IMAGE" for the disc's image
  const char* pathOnDisc;
  const char* reason;  // in the message on standard error
};

class CliCopyDeviceRefuses : public testing::TestWithParam<RefusedRow> {};

TEST_P(CliCopyDeviceRefuses, NotSavedWithAReason) {
  const auto& row = GetParam();
  TempDir work;
  WriteTree(work / "tree");
  MakeImage(work / "tree", work / "disc.iso");
  // notes.txt has real content, two tree files joined, but no ISO volume descriptor, so the
  // refusal is about the format and not an empty file.
  testsupport::WriteFileBytes(work / "notes.txt", TreeFile("ReadMe.txt") + TreeFile(kMovie));
  // none.iso is never created, which gives the missing-image row its open failure.
  const auto device = std::string(row.device) == "$IMAGE" ? work / "disc.iso" : work / row.device;

  const auto run = RunCliCopy({"--device", device.string(), row.pathOnDisc}, work / "out.bin");

  EXPECT_EQ(run.exitCode, 1);
  // Standard output holds only the verdict.
  EXPECT_EQ(run.out, "not saved\n") << "no events, no read path";
  EXPECT_NE(
      run.err.find("velmora-cli: cannot read " + device.string() + ":" + row.pathOnDisc + ": "),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
  // The source is refused before the target is opened, so out.bin must not exist.
  EXPECT_FALSE(std::filesystem::exists(work / "out.bin")) << "no target for a source not opened";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliCopyDeviceRefuses,
    testing::Values(
        RefusedRow{"PathNotOnTheDisc", "$IMAGE", "/Movies/Holiday 2010.mpg",
                   "not in the disc's directory"},
        RefusedRow{"FolderOfTheDisc", "$IMAGE", "/Movies", "is a directory on the disc"},
        RefusedRow{"NotAnIsoImage", "notes.txt", "/ReadMe.txt", "no ISO 9660 volume descriptor"},
        RefusedRow{"MissingImage", "none.iso", "/ReadMe.txt", "No such file or directory"}),
    testsupport::RowName());

TEST(CliCopy, DeviceWithoutItsArgumentsIsAUsageError) {
  TempDir work;
  // Three malformed forms: the flag alone, a device without a path on the disc, and the flag given
  // twice. Each must exit with 1, print the usage line and leave no target.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--device"}, {"--device", "disc.iso"}, {"--device", "a", "--device", "b", "/x"}}) {
    const auto run = RunCliCopy(args, work / "out.bin");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("velmora-cli copy --device DEVICE PATH-ON-DISC TARGET"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(work / "out.bin"));
  }
}

}  // namespace
}  // namespace isocopy
