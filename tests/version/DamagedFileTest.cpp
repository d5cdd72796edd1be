// Damaged, truncated and foreign files: the reader answers "" (or the
// version, where the loader's view of the file still holds the note) and
// never reads outside the file. Run under AddressSanitizer by the test command.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "ParamName.h"
#include "RunProcess.h"
#include "TempDir.h"
#include "platform/VersionResource.h"
#include "support/uFileVersion.h"

namespace {

using testsupport::BinDir;
using testsupport::PrintTo;
using testsupport::TempDir;

// A small real program with a note ("1.0.0.0"), and where its note lies.
struct Program {
  // The whole program file, read once and then copied and damaged by each case.
  std::string bytes;
  std::size_t noteHeader = 0;  // offset of the note's namesz
  std::size_t noteEnd = 0;     // first byte after its desc
};

// Built once per process from the static. The note's name bytes are found, and the header is
// worked out from the layout namesz, descsz, type, name, desc, each header field being 4 bytes.
const Program& LauncherShape() {
  static const Program program = [] {
    Program p;
    p.bytes = testsupport::ReadFileBytes(BinDir() / "version_fixture_launcher");
    const auto name = p.bytes.find(std::string("Velmora\0", 8));
    EXPECT_NE(name, std::string::npos);
    // The name follows three 4-byte fields, so namesz sits 12 bytes before it and descsz 8 bytes
    // before it.
    p.noteHeader = name - 12;
    std::uint32_t descsz = 0;
    std::memcpy(&descsz, &p.bytes[name - 8], 4);
    // The 8-byte name is already a multiple of 4, so desc starts right after it. With descsz 200,
    // noteEnd is name + 208.
    p.noteEnd = name + 8 + descsz;
    return p;
  }();
  return program;
}

// The Put helpers overwrite bytes in host byte order, at a position inside the string.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  std::memcpy(&bytes[at], &value, 4);
}
void Put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  std::memcpy(&bytes[at], &value, 2);
}
void Put64(std::string& bytes, std::size_t at, std::uint64_t value) {
  std::memcpy(&bytes[at], &value, 8);
}

// Every call writes into its own fresh folder, and that folder is removed when the call returns.
std::string VersionOfBytes(const std::string& bytes) {
  TempDir dir;
  testsupport::WriteFileBytes(dir / "program", bytes);
  return GetFileVersion(dir / "program");
}

struct DamageCase {
  const char* name;
  std::function<std::string(const Program&)> make;
  std::string expected;
};

class DamagedProgram : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedProgram, GivesExpectedVersion) {
  // Checks that the note ends inside the file, so the offsets each case damages exist.
  ASSERT_LT(LauncherShape().noteEnd, LauncherShape().bytes.size());
  EXPECT_EQ(VersionOfBytes(GetParam().make(LauncherShape())), GetParam().expected);
}

// Offsets of the 64-bit little-endian header fields.
constexpr std::size_t kPhoff = 32, kShoff = 40, kPhnum = 56, kShentsize = 58, kShnum = 60;

INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedProgram,
    testing::Values(DamageCase{"Intact", [](const Program& p) { return p.bytes; }, "1.0.0.0"},
                    DamageCase{"ZeroLength", [](const Program&) { return std::string(); }, ""},
                    DamageCase{"OnlyTheMagic",
                               [](const Program&) {
                                 return std::string(
                                     "\x7f"
                                     "ELF");
                               },
                               ""},
                    DamageCase{"WrongMagic",
                               [](const Program& p) {
                                 return "\x7f"
                                        "ELG" +
                                        p.bytes.substr(4);
                               },
                               ""},
                    DamageCase{"UnknownWordSize",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 // Byte 4 gives the word size. 3 is neither of the two values a
                                 // program file uses.
                                 b[4] = 3;
                                 return b;
                               },
                               ""},
                    DamageCase{"TextFile",
                               [](const Program&) { return std::string("FileVersion=2.0.0.0\n"); },
                               ""},
                    DamageCase{"NoteDescSizeBeyondFile",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 // descsz sits 4 bytes after namesz. A desc this large would run
                                 // past the end of the file.
                                 Put32(b, p.noteHeader + 4, 0xFFFFFFF0u);
                                 return b;
                               },
                               ""},
                    DamageCase{"NoteNameSizeBeyondFile",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 Put32(b, p.noteHeader, 0xFFFFFFFFu);
                                 return b;
                               },
                               ""},
                    DamageCase{"NoteDescTooShortForFixedPart",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 // A desc of 8 bytes is shorter than the fixed part the reader
                                 // expects at the start of desc.
                                 Put32(b, p.noteHeader + 4, 8);
                                 return b;
                               },
                               ""},
                    DamageCase{"UnknownNoteLayout",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 // Offset 20 is just past the 8-byte name, so this is the first
                                 // word of desc.
                                 Put32(b, p.noteHeader + 20, 2);
                                 return b;
                               },
                               ""},
                    DamageCase{"OtherNoteType",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 Put32(b, p.noteHeader + 8, 2);
                                 return b;
                               },
                               ""},
                    DamageCase{"UnterminatedStringsStopAtTheNotesEnd",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 // Zero bytes from 24 bytes into desc are replaced with x, so
                                 // strings there lose their terminators. The expected text shows
                                 // reading stopping at the note's end.
                                 for (std::size_t i = p.noteHeader + 44; i < p.noteEnd; ++i)
                                   b[i] = b[i] ? b[i] : 'x';
                                 return b;
                               },
                               "1.0.0.0xStringFileInfo\\040904E4\\ProductVersion=1.0.0.0xx"},
                    // Section headers unreadable: the program headers still lead to the note.
                    DamageCase{"SectionTableOffsetBeyondFile",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 // An offset this close to the maximum overflows once the table
                                 // size is added.
                                 Put64(b, kShoff, ~std::uint64_t{0} - 8);
                                 return b;
                               },
                               "1.0.0.0"},
                    DamageCase{"SectionCountHuge",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 Put16(b, kShnum, 0xFFFF);
                                 return b;
                               },
                               "1.0.0.0"},
                    DamageCase{"SectionEntrySizeTooSmall",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 Put16(b, kShentsize, 1);
                                 return b;
                               },
                               "1.0.0.0"},
                    DamageCase{"ProgramTableOffsetBeyondFileAndNoSections",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 // Both tables are made unreachable, so nothing leads to the note
                                 // and the answer is empty.
                                 Put64(b, kPhoff, ~std::uint64_t{0});
                                 Put64(b, kShoff, 0);
                                 return b;
                               },
                               ""},
                    DamageCase{"ProgramCountHugeAndNoSections",
                               [](const Program& p) {
                                 auto b = p.bytes;
                                 // A program-header count far beyond the file still lets the
                                 // reader find the note.
                                 Put16(b, kPhnum, 0xFFFF);
                                 Put16(b, kShnum, 0);
                                 return b;
                               },
                               "1.0.0.0"}),
    testsupport::RowName());

// Every truncation of the program: before the note ends there is nothing to
// find; from there on the note segment is whole and the version is found even
// though the section headers at the end of the file are cut off.
TEST(TruncatedProgram, VersionOnlyOnceTheNoteIsWhole) {
  const Program& p = LauncherShape();
  TempDir dir;
  const auto file = dir / "program";
  std::vector<std::size_t> lengths;
  // Every length up to 16 bytes past the note's end, then every 997th length, then each of the
  // last 200 lengths.
  for (std::size_t n = 0; n <= p.noteEnd + 16; ++n) lengths.push_back(n);
  for (std::size_t n = p.noteEnd + 17; n < p.bytes.size(); n += 997) lengths.push_back(n);
  for (std::size_t n = p.bytes.size() - 200; n < p.bytes.size(); ++n) lengths.push_back(n);
  for (std::size_t n : lengths) {
    testsupport::WriteFileBytes(file, p.bytes.substr(0, n));
    // A file cut one byte short of noteEnd gives nothing, and one cut exactly at noteEnd gives the
    // version.
    EXPECT_EQ(GetFileVersion(file), n < p.noteEnd ? "" : "1.0.0.0") << "length " << n;
  }
}

// Random damage to headers, note and section table: any answer is allowed
// except reading outside the file (the sanitizer's business) or hanging.
TEST(CorruptedProgram, RandomByteDamageIsSurvived) {
  const Program& p = LauncherShape();
  TempDir dir;
  const auto file = dir / "program";
  // A fixed seed makes every run repeat the same damage.
  std::mt19937 random(20261209);
  // Damage to the section table is aimed at the last 4096 bytes, or the whole file if it is
  // smaller than that.
  const std::size_t tableStart = p.bytes.size() > 4096 ? p.bytes.size() - 4096 : 0;
  for (int round = 0; round < 600; ++round) {
    auto bytes = p.bytes;
    const int flips = 1 + static_cast<int>(random() % 6);
    for (int f = 0; f < flips; ++f) {
      // Damage where the reader looks: the headers, the note, the section table.
      const std::size_t where = random() % 3 == 0
                                    ? tableStart + random() % (p.bytes.size() - tableStart)
                                    : random() % p.noteEnd;
      bytes[where] = static_cast<char>(random());
    }
    testsupport::WriteFileBytes(file, bytes);
    const auto version = GetFileVersion(file);
    // Any answer is accepted as long as it stays within 64 KiB.
    EXPECT_LE(version.size(), 64u * 1024) << "round " << round;
  }
}

// A folder, two devices, a FIFO, a missing file and an empty path must all give an empty version.
TEST(NotAProgram, FoldersDevicesAndPipesGiveNoVersion) {
  TempDir dir;
  EXPECT_EQ(GetFileVersion(dir.path()), "");
  EXPECT_EQ(GetFileVersion("/dev/null"), "");
  EXPECT_EQ(GetFileVersion("/dev/zero"), "");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(GetFileVersion(dir / "fifo"), "");  // must not wait for a writer
  EXPECT_EQ(GetFileVersion(dir / "missing"), "");
  EXPECT_EQ(GetFileVersion(""), "");
}

}  // namespace
