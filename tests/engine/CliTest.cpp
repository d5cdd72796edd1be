// velmora-cli scan and copy, run as the user would run them.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "ParamName.h"
#include "RunProcess.h"
#include "ScopedMount.h"
#include "TempDir.h"

namespace {

using testsupport::PrintTo;
using testsupport::RunProcess;
using testsupport::TempDir;

// Builds the path of the velmora-cli binary in the test binaries' folder anew on each call, so
// every test runs the built tool as a separate process.
std::string Cli() { return (testsupport::BinDir() / "velmora-cli").string(); }

// Each printed row is name, tab, byte count, tab and a hex value, indented two spaces per level
// below the root.
TEST(CliScan, PrintsTheTreeFoldersFirst) {
  TempDir dir;
  std::filesystem::create_directories(dir / "disc" / "A");
  testsupport::WriteFileBytes(dir / "disc" / "A" / "a.txt", "12345");
  testsupport::WriteFileBytes(dir / "disc" / "z.txt", "123");
  const auto r = RunProcess({Cli(), "scan", (dir / "disc").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The root row shows 3 and not 8: a folder's count here holds only z.txt, the file directly in
  // it, while A's 5 bytes appear only on A's row.
  EXPECT_EQ(r.out, (dir / "disc").string() +
                       "\t3\t0x8\n"
                       "  A\t5\t0x10\n"
                       "    a.txt\t5\t0x20\n"
                       "  z.txt\t3\t0x20\n");
}

// Names that would break the one-line-per-entry output or pass for
// indentation print escaped; every row holds the folder "A" with one file.
struct CliScanNameRow {
  // Label of the row, passed with the rows to testsupport::RowName().
  const char* name;
  // Raw bytes used as the file's name on disk.
  std::string fileName;
  // Exact text the tool must print in place of the name.
  std::string shown;
};

class CliScanNames : public testing::TestWithParam<CliScanNameRow> {};

// The disc holds only folder A, so the root row shows 0 bytes, A shows the 2 bytes of its one
// file, and the file's row sits two levels deep with four spaces.
TEST_P(CliScanNames, AreEscaped) {
  const auto& row = GetParam();
  TempDir dir;
  std::filesystem::create_directories(dir / "disc" / "A");
  testsupport::WriteFileBytes(dir / "disc" / "A" / row.fileName, "12");
  const auto r = RunProcess({Cli(), "scan", (dir / "disc").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, (dir / "disc").string() +
                       "\t0\t0x8\n"
                       "  A\t2\t0x10\n"
                       "    " +
                       row.shown + "\t2\t0x20\n");
}

// Only the first of two leading blanks becomes \x20, while inner and trailing blanks stay. The
// backslash is doubled so that the name "C:\x41" cannot be read as an escape. Bytes that are not
// valid UTF-8, and the UTF-8 form of a C1 control, print byte by byte as \xHH in upper case, while
// valid UTF-8 letters pass through.
INSTANTIATE_TEST_SUITE_P(Names, CliScanNames,
                         testing::Values(CliScanNameRow{"newline", "two\nlines", "two\\nlines"},
                                         CliScanNameRow{"tab", "a\tb", "a\\tb"},
                                         CliScanNameRow{"carriage_return", "a\rb", "a\\rb"},
                                         CliScanNameRow{"backslash", "C:\\x41", "C:\\\\x41"},
                                         CliScanNameRow{"leading_blanks", "  sp", "\\x20 sp"},
                                         CliScanNameRow{"inner_blanks_stay", "a  b ", "a  b "},
                                         CliScanNameRow{"escape_and_delete", "\x1b[2J\x7f",
                                                        "\\x1B[2J\\x7F"},
                                         CliScanNameRow{"c1_control", "a\xc2\x85z", "a\\xC2\\x85z"},
                                         CliScanNameRow{"not_utf8", "caf\xe9", "caf\\xE9"},
                                         CliScanNameRow{"utf8_stays", "диск ž", "диск ž"}),
                         testsupport::RowName());

// A tree 5000 levels deep (paths far past 4096 bytes) is printed whole.
TEST(CliScan, PrintsATreeDeeperThanTheLongestPath) {
  // With one-letter folder names each level adds two bytes ("d/"), so the deepest path is about
  // 10000 bytes long.
  constexpr int kDepth = 5000;
  TempDir dir;
  testsupport::MakeNestedFolders(dir.path(), kDepth, "d");
  const auto r = RunProcess({Cli(), "scan", dir.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // lines counts newline characters, and last keeps the offset where the final line starts.
  std::size_t lines = 0, last = 0;
  // find resumes at p, and the loop's ++p steps past the newline just found.
  for (std::size_t p = 0; (p = r.out.find('\n', p)) != std::string::npos; ++p) {
    ++lines;
    // For "a\nb\n" the newlines are at 1 and 3; at 1, 2 < 4 sets last to 2, and at 3, 4 < 4 fails,
    // so substr(last) is "b\n".
    if (p + 1 < r.out.size()) last = p + 1;
  }
  // One line for the root plus one for each of the 5000 nested folders.
  EXPECT_EQ(lines, kDepth + 1u);
  // The deepest folder sits 5000 levels down, so it is indented by 10000 spaces and holds no
  // bytes.
  EXPECT_EQ(r.out.substr(last), std::string(2 * kDepth, ' ') + "d\t0\t0x10\n");
}

// A path that does not exist ends the scan with exit status 1 and "not a folder" on standard
// error.
TEST(CliScan, MissingFolderFails) {
  TempDir dir;
  const auto r = RunProcess({Cli(), "scan", (dir / "none").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not a folder"), std::string::npos) << r.err;
}

struct CliCopyRow {
  const char* name;
  // When true, src.bin is written with 3000 "q" before the run.
  bool sourceExists;
  // When true, --events is added to the command line.
  bool events;
  // Exit status the tool must return.
  int exitCode;
  std::string out;  // "$S" stands for the source path, "$P" for the read path line
};

class CliCopy : public testing::TestWithParam<CliCopyRow> {};

TEST_P(CliCopy, OutcomeAndEvents) {
  const auto& row = GetParam();
  TempDir dir;
  const auto source = dir / "src.bin";
  // 3000 bytes is not a multiple of 2048, so the events row shows a full and a partial progress
  // step.
  if (row.sourceExists) testsupport::WriteFileBytes(source, std::string(3000, 'q'));
  // The folder "out" does not exist beforehand, so a successful copy must create it.
  const auto target = dir / "out" / "copy.bin";
  std::vector<std::string> argv = {Cli(), "copy", source.string(), target.string()};
  if (row.events) argv.push_back("--events");
  const auto r = RunProcess(argv);
  EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
  std::string expected = row.out;
  // Replaces each "$S" in the expected text with the real source path.
  for (std::size_t p; (p = expected.find("$S")) != std::string::npos;)
    expected.replace(p, 2, source.string());
  // The read path depends on the file system the temporary folder is on.
  std::string out = r.out;
  // Only the first "read path" line is masked: its text up to but not including its newline
  // becomes "$P", so the row's "$P\n" matches it.
  const auto pathLine = out.find("read path\t");
  if (pathLine != std::string::npos)
    out.replace(pathLine, out.find('\n', pathLine) - pathLine, "$P");
  EXPECT_EQ(out, expected);
  // A source that cannot be opened creates no target.
  ASSERT_EQ(std::filesystem::exists(target), row.sourceExists);
  if (row.sourceExists) {
    // The whole 3000 bytes reached the target.
    EXPECT_EQ(std::filesystem::file_size(target), 3000u);
  }
}

// In the events row, the start and end events carry the total of 3000 and progress comes in two
// steps, 2048 + 952 = 3000. A missing source prints "not saved" alone, even with --events: no
// events and no read path line.
INSTANTIATE_TEST_SUITE_P(Table, CliCopy,
                         testing::Values(CliCopyRow{"SavedQuietly", true, false, 0, "saved\n"},
                                         CliCopyRow{"SavedWithEvents", true, true, 0,
                                                    "fseStartFile\t$S\t3000\tfscNormal\n"
                                                    "fseProgress\t$S\t2048\tfscNormal\n"
                                                    "fseProgress\t$S\t952\tfscNormal\n"
                                                    "fseEndFile\t$S\t3000\tfscNormal\n"
                                                    "$P\n"
                                                    "saved\n"},
                                         CliCopyRow{"MissingSourceIsNotSavedWithoutEvents", false,
                                                    true, 1, "not saved\n"}),
                         testsupport::RowName());

// --map names a file the copy must not lose, or one that is no map: the copy
// is refused before anything is written ("not saved", exit status 1, the
// reason on standard error), and every file of the folder stays as it was.
// The source src.bin holds 5000 "q"; the target, when it exists, 5000 "k",
// so that an existing map of 5000 bytes reads the copy again.
enum class MapKind { Missing, Text, Fifo, Folder, Huge, Unrenamable };

// Rows use designated initializers; by default the target is out.bin and already exists with 5000
// "k".
struct MapRefusalRow {
  const char* name;
  std::string map;  // the --map argument below the folder
  // How the test prepares the map path before the run.
  MapKind kind;
  std::string text = "";  // of a Text or Unrenamable map
  // Target file name below the folder; it may hold "./" or "..".
  std::string target = "out.bin";
  // When true, the target is written with 5000 "k" before the run.
  bool targetExists = true;
  bool device = false;  // src.bin is the disc image given with --device
  std::string reason;   // in the message on standard error
};

class CliCopyMapRefuses : public testing::TestWithParam<MapRefusalRow> {};

// Type, size and (for files up to 1 MiB) bytes of each entry of `dir`.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  // Keys are file names, so only the folder's direct entries are compared; the contents of "sub"
  // are not.
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // symlink_status does not follow links, and reading only the status never opens a FIFO.
    const auto status = entry.symlink_status();
    // The type's number is only compared between two snapshots, so its value does not matter.
    std::string shown = std::to_string(static_cast<int>(status.type()));
    if (status.type() == std::filesystem::file_type::regular) {
      const auto size = entry.file_size();
      shown += " " + std::to_string(size);
      // 1u << 20 is 1048576 bytes; the Huge map of 64 MiB + 1 byte is compared by type and size
      // alone.
      if (size <= (1u << 20)) shown += " " + testsupport::ReadFileBytes(entry.path());
    }
    entries[entry.path().filename().string()] = shown;
  }
  return entries;
}

TEST_P(CliCopyMapRefuses, BeforeAnythingIsWritten) {
  const auto& row = GetParam();
  // aside is a separate folder for the bind-mount source, so Snapshot of dir never lists it.
  TempDir dir, aside;
  testsupport::IsolatedHome home;
  testsupport::WriteFileBytes(dir / "src.bin", std::string(5000, 'q'));
  // hard.bin is the same file as src.bin under another name, for the MapIsAHardLinkOfTheSource
  // row.
  std::filesystem::create_hard_link(dir / "src.bin", dir / "hard.bin");
  // "sub" lets a row reach new.bin through "sub/../new.bin".
  std::filesystem::create_directory(dir / "sub");
  if (row.targetExists) testsupport::WriteFileBytes(dir / row.target, std::string(5000, 'k'));
  const auto map = dir / row.map;
  // Only the Unrenamable case fills mount, and it stays mounted until the test ends.
  std::optional<testsupport::ScopedMount> mount;
  switch (row.kind) {
    case MapKind::Missing:
      break;
    case MapKind::Text:
      testsupport::WriteFileBytes(map, row.text);
      break;
    case MapKind::Fifo:
      // Opening a FIFO to read it waits for a writer; the 60-second timeout ends a tool that would
      // wait forever, so such a row fails instead of hanging.
      ASSERT_EQ(::mkfifo(map.c_str(), 0600), 0);
      break;
    case MapKind::Folder:
      std::filesystem::create_directory(map);
      break;
    case MapKind::Huge:
      testsupport::WriteFileBytes(map, "");
      // (64u << 20) + 1 = 67108865 bytes, one byte past 64 MiB, set by resizing rather than by
      // writing the bytes.
      std::filesystem::resize_file(map, (64u << 20) + 1);
      break;
    case MapKind::Unrenamable:
      // A file mounted over the map: renaming onto a mount point fails.
      testsupport::WriteFileBytes(map, row.text);
      testsupport::WriteFileBytes(aside / "map", row.text);
      // Binds aside/map over the map, so both hold the same valid text.
      mount.emplace(std::vector<std::string>{"--bind", (aside / "map").string()}, map);
      ASSERT_TRUE(mount->mounted())
          << "cannot bind-mount (the test needs root): " << mount->error();
      break;
  }
  // The snapshot is taken after all setup, so only changes made by the tool itself count.
  const auto before = Snapshot(dir.path());

  // A map that blocked the tool would end it here, and the row would fail.
  std::vector<std::string> argv = {"timeout", "60", Cli(), "copy"};
  // With --device, src.bin is passed as the disc image and /f.bin as the file inside it.
  if (row.device) argv.insert(argv.end(), {"--device", (dir / "src.bin").string(), "/f.bin"});
  if (!row.device) argv.push_back((dir / "src.bin").string());
  argv.insert(argv.end(), {(dir / row.target).string(), "--map", map.string()});
  const auto r = RunProcess(argv);

  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "not saved\n");
  EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
  // Holds even for the HugeBadLine row, whose bad line is 1 MiB long.
  EXPECT_LT(r.err.size(), 400u) << "the message quotes at most the start of a bad line";
  EXPECT_EQ(Snapshot(dir.path()), before) << "the source, the target and the map stay as they were";
}

const std::string kMapHeader = "# Mapfile\n0x0 + 1\n#  pos  size  status\n";

// The "sub/../new.bin" and "./new.bin" rows name one file that does not exist yet. A target named
// m.map.new clashes with the map's temporary file. 0x7FFFFFFFFFFFFFFF + 0x10 passes the largest
// signed 64-bit value, and the 17 hex digits of 0xFFFFFFFFFFFFFFFFF exceed 64 bits, yet both give
// the same reason. A 1 MiB bad line is quoted by its first 80 characters and "...".
INSTANTIATE_TEST_SUITE_P(
    Table, CliCopyMapRefuses,
    testing::Values(
        MapRefusalRow{.name = "MapIsTheTarget",
                      .map = "out.bin",
                      .kind = MapKind::Missing,
                      .reason = "/out.bin\" is the target file itself"},
        MapRefusalRow{.name = "MapIsTheTargetYetToBeWritten",
                      .map = "new.bin",
                      .kind = MapKind::Missing,
                      .target = "new.bin",
                      .targetExists = false,
                      .reason = "is the target file itself"},
        MapRefusalRow{.name = "MapIsTheTargetYetToBeWrittenByAnotherPath",
                      .map = "sub/../new.bin",
                      .kind = MapKind::Missing,
                      .target = "./new.bin",
                      .targetExists = false,
                      .reason = "is the target file itself"},
        MapRefusalRow{.name = "MapIsTheSource",
                      .map = "src.bin",
                      .kind = MapKind::Missing,
                      .targetExists = false,
                      .reason = "/src.bin\" is the source file itself"},
        MapRefusalRow{.name = "MapIsAHardLinkOfTheSource",
                      .map = "hard.bin",
                      .kind = MapKind::Missing,
                      .targetExists = false,
                      .reason = "is the source file itself"},
        MapRefusalRow{.name = "MapIsTheDiscImageOfTheSource",
                      .map = "src.bin",
                      .kind = MapKind::Missing,
                      .targetExists = false,
                      .device = true,
                      .reason = "/src.bin\" is the source file itself"},
        MapRefusalRow{.name = "MapsTemporaryFileIsTheTarget",
                      .map = "m.map",
                      .kind = MapKind::Missing,
                      .target = "m.map.new",
                      .targetExists = false,
                      .reason = "the map's temporary file"},
        MapRefusalRow{.name = "FifoBeforeARetry",
                      .map = "m.map",
                      .kind = MapKind::Fifo,
                      .reason = "/m.map\" is not a regular file"},
        MapRefusalRow{.name = "FifoBeforeAFirstCopy",
                      .map = "m.map",
                      .kind = MapKind::Fifo,
                      .targetExists = false,
                      .reason = "is not a regular file"},
        MapRefusalRow{.name = "Folder",
                      .map = "m.map",
                      .kind = MapKind::Folder,
                      .reason = "is not a regular file"},
        MapRefusalRow{.name = "Huge",
                      .map = "m.map",
                      .kind = MapKind::Huge,
                      .reason = "/m.map\" is larger than 64 MiB"},
        MapRefusalRow{.name = "BlockEndingPastTheLargestPosition",
                      .map = "m.map",
                      .kind = MapKind::Text,
                      .text = kMapHeader + "0x0 0x7FFFFFFFFFFFFFFF +\n0x7FFFFFFFFFFFFFFF 0x10 -\n",
                      .reason = "the block ends past the largest file size"},
        MapRefusalRow{.name = "NumberPast64Bits",
                      .map = "m.map",
                      .kind = MapKind::Text,
                      .text = kMapHeader + "0x0 0x1388 +\n0x1388 0xFFFFFFFFFFFFFFFFF -\n",
                      .reason = "the block ends past the largest file size"},
        MapRefusalRow{.name = "JunkAfterABlock",
                      .map = "m.map",
                      .kind = MapKind::Text,
                      .text = kMapHeader + "0x0 0x1388 + junk\n",
                      .reason = "line 4 is no mapfile block: \"0x0 0x1388 + junk\""},
        MapRefusalRow{.name = "HugeBadLine",
                      .map = "m.map",
                      .kind = MapKind::Text,
                      .text = kMapHeader + std::string(1 << 20, 'x'),
                      .reason = "block: \"" + std::string(80, 'x') + "\"...\n"},
        MapRefusalRow{.name = "Empty",
                      .map = "m.map",
                      .kind = MapKind::Text,
                      .text = "",
                      .reason = "/m.map\" is empty"},
        MapRefusalRow{.name = "RenameFails",
                      .map = "m.map",
                      .kind = MapKind::Unrenamable,
                      .text = kMapHeader + "0x0 0x1388 +\n",
                      .reason = "cannot write the map"}),
    testsupport::RowName());

}  // namespace
