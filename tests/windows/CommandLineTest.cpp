// A program's arguments arrive as typed, in UTF-8, whatever the ANSI code
// page holds: a real child process started with a wide command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParamName.h"
#include "RunProcess.h"

namespace {

// Starts windows_args_echo.exe as a real child process with each row's arguments and expects them
// back in UTF-8, one per line ending in "\r\n", because the child writes '\n' to text-mode
// standard output. The rows cover characters outside the ANSI code page and outside the Basic
// Multilingual Plane, a trailing backslash, embedded quotes, backslashes before a quote, an empty
// argument and no arguments at all.
struct ArgumentsRow {
  const char* Name;
  std::vector<std::string> Arguments;
};

class CommandLine : public testing::TestWithParam<ArgumentsRow> {};

TEST_P(CommandLine, ArrivesAsTyped) {
  std::vector<std::string> argv{(testsupport::BinDir() / "windows_args_echo.exe").string()};
  argv.insert(argv.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
  const auto result = testsupport::RunProcess(argv);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string expected;
  for (const std::string& argument : GetParam().Arguments) expected += argument + "\r\n";
  EXPECT_EQ(result.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLine,
    testing::Values(
        ArgumentsRow{.Name = "Japanese", .Arguments = {"copy", "ディスク.txt", "ディスク (2).txt"}},
        ArgumentsRow{.Name = "UserFolder", .Arguments = {"C:\\Users\\Jörg\\Recovered Files\\"}},
        ArgumentsRow{.Name = "OutsideTheBmp", .Arguments = {"\xF0\x9F\x92\xBF disc"}},
        ArgumentsRow{.Name = "Quotes", .Arguments = {"say \"hi\"", "a\\\\\"b", ""}},
        ArgumentsRow{.Name = "None", .Arguments = {}}),
    [](const auto& AInfo) { return testsupport::ParamName(AInfo.param); });

}  // namespace
