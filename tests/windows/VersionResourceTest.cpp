// The version resource generated for a program, as Windows itself reads it
// (GetFileVersionInfoW, VerQueryValueW): the fixed file and product version
// and the strings of the US English / code page 1252 table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParamName.h"
#include "RunProcess.h"
#include "platform/Win32_win.h"

namespace {

// The version information block of a program file.
std::vector<char> VersionBlock(const std::wstring& AFile) {
  // Reads the version resource of windows_version_fixture.exe through GetFileVersionInfoW and
  // VerQueryValueW. It checks each string of the 040904E4 table, the fixed file and product
  // versions, and the translation entry. VersionBlock returns an empty block when the file has no
  // resource, so each test asserts the block is non-empty before querying. String rows compare the
  // UTF-16 value after converting it to UTF-8.
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(AFile.c_str(), &handle);
  std::vector<char> block(size);
  // A size of 0 and a failed read both yield an empty block, so callers need only test for
  // emptiness.
  if (size == 0 || !::GetFileVersionInfoW(AFile.c_str(), 0, size, block.data())) block.clear();
  return block;
}

std::wstring FixtureFile() {
  return platform::WideFromUtf8((testsupport::BinDir() / "windows_version_fixture.exe").string());
}

struct StringRow {
  const char* Name;
  std::wstring SubBlock;
  std::string Value;
};

class VersionString : public testing::TestWithParam<StringRow> {};

TEST_P(VersionString, ReadsAsGiven) {
  std::vector<char> block = VersionBlock(FixtureFile());
  ASSERT_FALSE(block.empty()) << "no version resource";
  wchar_t* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), GetParam().SubBlock.c_str(),
                               reinterpret_cast<void**>(&value), &length));
  // The length counts the terminating NUL, so the value has length - 1 characters, which is why a
  // zero length is rejected first.
  ASSERT_GT(length, 0u);
  EXPECT_EQ(platform::Utf8FromWide(std::wstring_view(value, length - 1)), GetParam().Value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VersionString,
    testing::Values(StringRow{.Name = "FileVersion",
                              .SubBlock = L"\\StringFileInfo\\040904E4\\FileVersion",
                              .Value = MAIN_VERSION},
                    StringRow{.Name = "ProductVersion",
                              .SubBlock = L"\\StringFileInfo\\040904E4\\ProductVersion",
                              .Value = MAIN_VERSION},
                    StringRow{.Name = "ProductName",
                              .SubBlock = L"\\StringFileInfo\\040904E4\\ProductName",
                              .Value = "Velmora Free"},
                    StringRow{.Name = "CompanyName",
                              .SubBlock = L"\\StringFileInfo\\040904E4\\CompanyName",
                              .Value = COMPANY_NAME}),
    [](const auto& AInfo) { return testsupport::ParamName(AInfo.param); });

TEST(VersionResource, FixedVersionsAndTranslation) {
  std::vector<char> block = VersionBlock(FixtureFile());
  ASSERT_FALSE(block.empty()) << "no version resource";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // 2.0.0.0: the major part in the high word of the "MS" half.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
  // Four bytes are one language and code page pair, matching the 040904E4 key of the string table.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04E4);
}

}  // namespace
