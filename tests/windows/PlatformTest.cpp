// The Windows platform files on the system's own services: sector reads
// through the real reader, file identities, the one-writer rule of targets,
// folder listing with non-ASCII names, the real registry as reg.exe sees it,
// and UTF-8 to and from UTF-16 paths.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "platform/DirectoryList.h"
#include "platform/PathText.h"
#include "platform/RegistryStore.h"
#include "platform/TargetFile.h"
#include "platform/UnbufferedFile.h"
#include "platform/Win32_win.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder of the test's own with a non-ASCII name, removed at the end.
class PlatformWin : public testing::Test {
 protected:
  // Exercises the Windows platform layer against the real system: unbuffered reads in sector runs,
  // file identity, exclusive target creation, folder listing, the registry cross-checked with
  // reg.exe, and UTF-8 to UTF-16 path conversion. PlatformWin gives each test a fresh temporary
  // folder with a non-ASCII name, made unique by process id and tick count, and removes it in
  // TearDown. Write creates a file there from a UTF-8 name. The registry and text tests run
  // without that fixture.
  void SetUp() override {
    FFolder =
        fs::temp_directory_path() /
        platform::PathFromUtf8("velmora-J\xC3\xB6rg-" + std::to_string(::GetCurrentProcessId()) +
                               "-" + std::to_string(::GetTickCount64()));
    fs::create_directories(FFolder);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(FFolder, ec);
  }
  fs::path Write(const std::string& AName, const std::string& ABytes) {
    const fs::path file = FFolder / platform::PathFromUtf8(AName);
    std::ofstream(file, std::ios::binary) << ABytes;
    return file;
  }
  fs::path FFolder;
};

std::string RandomBytes(std::size_t ACount) {
  // The fixed seed 7 gives the same bytes on every run, so a mismatch can be reproduced.
  std::mt19937 random(7);
  std::string bytes(ACount, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST_F(PlatformWin, ReaderCopiesEveryByteInSectorRuns) {
  // Neither a whole number of sectors nor of runs.
  const std::string bytes = RandomBytes(3 * platform::RunSize + 5 * platform::SectorSize + 123);
  const fs::path source = Write("\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.bin", bytes);
  std::string error;
  const auto file = platform::SystemUnbufferedOpener().Open(source, error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->Size(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(file->Path(), platform::ReadPath::Direct);
  auto buffer = std::make_unique<platform::AlignedRun>();
  std::string copy;
  for (;;) {
    // ReadRun returns the count read, 0 at end of file and a negative value on failure; the last
    // run is short because the size leaves 5 sectors and 123 bytes over.
    const auto got = file->ReadRun(buffer->bytes, platform::RunSize);
    ASSERT_GE(got, 0) << "a read failed at " << copy.size();
    if (got == 0) break;
    copy.append(reinterpret_cast<const char*>(buffer->bytes), static_cast<std::size_t>(got));
  }
  EXPECT_EQ(copy, bytes);
  // One sector read again at an offset.
  ASSERT_TRUE(file->Seek(static_cast<std::int64_t>(platform::RunSize)));
  ASSERT_EQ(file->Read(buffer->bytes, platform::SectorSize),
            static_cast<std::int64_t>(platform::SectorSize));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->bytes), platform::SectorSize),
            bytes.substr(platform::RunSize, platform::SectorSize));
}

TEST_F(PlatformWin, FileIdentityFollowsTheFileNotTheSpelling) {
  const fs::path one = Write("One.txt", "1");
  const fs::path other = Write("Other.txt", "2");
  const auto id = platform::FileIdOf(one);
  ASSERT_TRUE(id.has_value());
  // Names compare without regard to case on Windows.
  EXPECT_EQ(platform::FileIdOf(FFolder / "ONE.TXT"), id);
  EXPECT_NE(platform::FileIdOf(other), id);
  // A missing file gives an empty optional rather than some identity.
  EXPECT_FALSE(platform::FileIdOf(FFolder / "Missing.txt").has_value());
}

TEST_F(PlatformWin, SecondWriterIsRefusedAndTheFirstKeepsItsBytes) {
  const fs::path target = FFolder / platform::PathFromUtf8("Zi\xC3\xA9l.bin");
  std::string error;
  auto first = platform::SystemTargetCreator().Create(target, error);
  ASSERT_NE(first, nullptr) << error;
  const std::string bytes = "written by the first";
  ASSERT_EQ(first->Write(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()),
            static_cast<std::int64_t>(bytes.size()));
  // While the first writer is open, a second Create on the same path returns null and puts
  // TargetBusyText in the error.
  EXPECT_EQ(platform::SystemTargetCreator().Create(target, error), nullptr);
  EXPECT_NE(error.find(platform::TargetBusyText), std::string::npos) << error;
  // Releasing the first writer closes the target; its bytes are then read back untouched by the
  // refused second Create.
  first.reset();
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST_F(PlatformWin, ListingGivesNamesAttributesAndSizes) {
  Write("\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.txt", "12345");
  fs::create_directory(FFolder / "Sub");
  std::vector<platform::DirectoryEntry> entries;
  ASSERT_TRUE(platform::SystemDirectoryEnumerator().List(FFolder, entries));
  // There are exactly two entries, so the listing leaves out the dot entries.
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    const std::string name = platform::Utf8FromPath(entry.name);
    if (name == "Sub") {
      EXPECT_EQ(entry.attr & platform::AttrDirectory, platform::AttrDirectory);
      // A folder's size is reported as 0.
      EXPECT_EQ(entry.size, 0);
    } else {
      EXPECT_EQ(name, "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF.txt");
      EXPECT_EQ(entry.attr & platform::AttrDirectory, 0u);
      EXPECT_EQ(entry.size, 5);
    }
  }
}

// The accessor writes the real registry: reg.exe reads back what it wrote.
TEST(PlatformWinRegistry, ValuesRoundTripAndRegExeSeesThem) {
  // A key per process keeps concurrent test runs apart; it lies under HKCU, as the reg.exe query
  // below shows.
  const std::string key = "Software\\Velmora Test " + std::to_string(::GetCurrentProcessId());
  {
    // The inner block ends the writer's lifetime before the key is reopened read-only.
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString("InstallPath", "C:\\Users\\J\xC3\xB6rg\\Velmora");
    reg.WriteInteger("LCID", 1031);
    reg.WriteBinaryData("Bytes", {0x0A, 0xFF});
  }
  platform::TRegistry reg(platform::raRead);
  // A trailing backslash on the key is accepted, and value names are looked up without regard to
  // case on the next line.
  ASSERT_TRUE(reg.OpenKey(key + "\\", false));
  EXPECT_EQ(reg.ReadString("installpath"), "C:\\Users\\J\xC3\xB6rg\\Velmora");
  EXPECT_EQ(reg.ReadInteger("LCID"), 1031);
  EXPECT_EQ(reg.ReadBinaryData("Bytes"), (std::vector<std::uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ(reg.GetDataType("LCID"), platform::rdInteger);
  EXPECT_EQ(reg.GetValueNames().size(), 3u);

  const auto query = testsupport::RunProcess({"reg.exe", "query", "HKCU\\" + key, "/v", "LCID"});
  EXPECT_EQ(query.exitCode, 0) << query.err;
  EXPECT_NE(query.out.find("REG_DWORD"), std::string::npos) << query.out;
  // 1031 written in hex is 0x407.
  EXPECT_NE(query.out.find("0x407"), std::string::npos) << query.out;

  platform::TRegistry writer;
  EXPECT_TRUE(writer.DeleteKey("\\" + key));
  EXPECT_FALSE(writer.KeyExists("\\" + key));
  EXPECT_NE(testsupport::RunProcess({"reg.exe", "query", "HKCU\\" + key}).exitCode, 0);
}

TEST(PlatformWinText, Utf8AndPathsConvertBothWays) {
  const std::string text = "C:\\Users\\J\xC3\xB6rg\\\xE3\x83\x87\xF0\x9F\x98\x80.txt";
  const fs::path path = platform::PathFromUtf8(text);
  // The four-byte UTF-8 sequence becomes one character above U+FFFF, stored as two UTF-16 units in
  // native().
  EXPECT_EQ(path.native(), L"C:\\Users\\J\u00F6rg\\\u30C7\U0001F600.txt");
  EXPECT_EQ(platform::Utf8FromPath(path), text);
  // Malformed text still names a path, and an unpaired surrogate still has a text.
  EXPECT_EQ(platform::PathFromUtf8("a\xFF").native(), L"a\uFFFD");
  // An unpaired surrogate becomes the three UTF-8 bytes of U+FFFD, the same replacement used for
  // malformed UTF-8 above, so neither direction fails.
  EXPECT_EQ(platform::Utf8FromPath(fs::path(std::wstring{L'x', wchar_t(0xD800)})), "x\xEF\xBF\xBD");
}

}  // namespace
