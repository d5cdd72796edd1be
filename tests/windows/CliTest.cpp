// velmora-cli.exe as Windows runs it: the version resource read back, the
// real registry as Wine's own reg.exe sees it, and the refusal to copy a file
// onto itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TempDir.h"
#include "platform/PathText.h"
#include "platform/Win32_win.h"

namespace {

using testsupport::BinDir;
using testsupport::ProcessResult;
using testsupport::RunProcess;

ProcessResult Cli(std::vector<std::string> AArguments) {
  AArguments.insert(AArguments.begin(), (BinDir() / "velmora-cli.exe").string());
  return RunProcess(AArguments);
}

ProcessResult RegExe(std::vector<std::string> AArguments) {
  AArguments.insert(AArguments.begin(), "reg.exe");
  return RunProcess(AArguments);
}

TEST(CliVersion, ReadsItsOwnVersionResource) {
  const ProcessResult result = Cli({"version", (BinDir() / "velmora-cli.exe").string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, MAIN_VERSION "\r\n");
}

// A key of its own for each test process: the tests share the prefix's registry.
class CliRegistry : public testing::Test {
 protected:
  void TearDown() override { RegExe({"delete", FKey, "/f"}); }

  const std::string FKey =
      "HKCU\\Software\\Velmora Free Test " + std::to_string(::GetCurrentProcessId());
};

// What velmora-cli writes, reg.exe reads, and both print the key alike.
TEST_F(CliRegistry, WritesWhatRegExeReads) {
  for (const std::vector<std::string>& add :
       {std::vector<std::string>{"/v", "InstallPath", "/d", "plain text"},
        {"/v", "LCID", "/t", "REG_DWORD", "/d", "0x401"},
        {"/v", "Blob", "/t", "REG_BINARY", "/d", "0AFF10"},
        {"/v", "Expanded", "/t", "REG_EXPAND_SZ", "/d", "%TEMP%x"}}) {
    std::vector<std::string> arguments{"reg", "add", FKey};
    arguments.insert(arguments.end(), add.begin(), add.end());
    const ProcessResult added = Cli(arguments);
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }
  ASSERT_EQ(Cli({"reg", "add", FKey + "\\General"}).exitCode, 0);

  const ProcessResult ours = Cli({"reg", "query", FKey});
  const ProcessResult theirs = RegExe({"query", FKey});
  ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
  EXPECT_EQ(ours.exitCode, 0) << ours.err;
  EXPECT_NE(theirs.out.find("LCID    REG_DWORD    0x401"), std::string::npos) << theirs.out;
  EXPECT_EQ(ours.out, theirs.out);
}

// What reg.exe writes, velmora-cli reads; what velmora-cli deletes is gone
// for reg.exe.
TEST_F(CliRegistry, ReadsWhatRegExeWritesAndDeletesForIt) {
  ASSERT_EQ(RegExe({"add", FKey, "/v", "SavePath", "/d", "C:\\Recovered", "/f"}).exitCode, 0);
  ASSERT_EQ(RegExe({"add", FKey, "/v", "Count", "/t", "REG_DWORD", "/d", "7", "/f"}).exitCode, 0);
  const ProcessResult value = Cli({"reg", "query", FKey, "/v", "Count"});
  EXPECT_EQ(value.exitCode, 0) << value.err;
  EXPECT_EQ(value.out, RegExe({"query", FKey, "/v", "Count"}).out);

  ASSERT_EQ(Cli({"reg", "delete", FKey, "/v", "Count", "/f"}).exitCode, 0);
  EXPECT_NE(RegExe({"query", FKey, "/v", "Count"}).exitCode, 0);
  EXPECT_EQ(RegExe({"query", FKey, "/v", "SavePath"}).exitCode, 0);
  ASSERT_EQ(Cli({"reg", "delete", FKey, "/f"}).exitCode, 0);
  EXPECT_NE(RegExe({"query", FKey}).exitCode, 0);
}

// Text outside the ANSI code page goes into the registry and comes back whole.
TEST_F(CliRegistry, KeepsNamesOutsideTheAnsiCodePage) {
  ASSERT_EQ(Cli({"reg", "add", FKey, "/v", "ディスク", "/d", "C:/Users/Jörg"}).exitCode, 0);
  const ProcessResult value = Cli({"reg", "query", FKey, "/v", "ディスク"});
  EXPECT_EQ(value.exitCode, 0) << value.err;
  EXPECT_NE(value.out.find("ディスク    REG_SZ    C:/Users/Jörg"), std::string::npos) << value.out;
}

class CliCopy : public testing::Test {
 protected:
  testsupport::TempDir FDir;
};

// A file whose name and folder are outside the ANSI code page, copied whole
// through the unbuffered reader into a folder the copy makes, and listed by
// a scan under its own name.
TEST_F(CliCopy, NamesOutsideTheAnsiCodePage) {
  std::string bytes;
  for (int i = 0; i < 5 * 2048 + 100; ++i) bytes += static_cast<char>(i * 7 % 251);
  const auto source = FDir / std::filesystem::path(u8"ディスク.txt");
  testsupport::WriteFileBytes(source, bytes);
  const auto target =
      FDir / std::filesystem::path(u8"Jörg") / std::filesystem::path(u8"ディスク.txt");
  const ProcessResult copied =
      Cli({"copy", platform::Utf8FromPath(source), platform::Utf8FromPath(target)});
  EXPECT_EQ(copied.exitCode, 0) << copied.err;
  EXPECT_EQ(copied.out, "saved\r\n");
  EXPECT_EQ(testsupport::ReadFileBytes(target), bytes);

  ProcessResult scanned = Cli({"scan", platform::Utf8FromPath(FDir.path())});
  EXPECT_EQ(scanned.exitCode, 0) << scanned.err;
  std::erase(scanned.out, '\r');
  EXPECT_NE(scanned.out.find("\n  Jörg\t10340\t0x10\n    ディスク.txt\t10340\t0x20\n"),
            std::string::npos)
      << scanned.out;
}

// The same file by another spelling of its path is refused before anything
// is written.
TEST_F(CliCopy, RefusesTheSourceAsItsOwnTarget) {
  const std::string bytes(3000, 'x');
  testsupport::WriteFileBytes(FDir / "same.bin", bytes);
  const std::string path = platform::Utf8FromPath(FDir / "same.bin");
  for (const std::string& target : {path, platform::Utf8FromPath(FDir / "." / "SAME.BIN")}) {
    const ProcessResult result = Cli({"copy", path, target});
    EXPECT_EQ(result.exitCode, 1) << target;
    EXPECT_EQ(result.out, "not saved\r\n") << target;
    EXPECT_EQ(testsupport::ReadFileBytes(FDir / "same.bin"), bytes) << target;
  }
}

}  // namespace
