/*
 * Tests TSysPaths, a table of 50 named special folders, each with a CSIDL number and a path taken
 * from an ISpecialFolders source. AnnouncePath turns a leading delimited folder name into that
 * folder's path, and DenouncePath turns the longest folder path that starts the input back into
 * the delimited name. Most tests feed the table from FakeFolders, so the paths are fixed; the last
 * two use the real platform folders inside an isolated home.
 */
#include <gtest/gtest.h>

#include <map>

#include "ParamName.h"
#include "TempDir.h"
#include "support/uFunctions.h"
#include "support/uSysPath.h"

namespace {

using testsupport::PrintTo;

// A machine whose folders the test chooses; every other folder has no path.
class FakeFolders : public platform::ISpecialFolders {
 public:
  explicit FakeFolders(std::map<std::uint16_t, std::string> paths) : paths_(std::move(paths)) {}
  std::string FolderPath(std::uint16_t csidl) const override {
    const auto it = paths_.find(csidl);
    // An unknown number yields an empty string, which the table keeps as a folder without a path.
    return it == paths_.end() ? std::string() : it->second;
  }

 private:
  std::map<std::uint16_t, std::string> paths_;
};

// The only numbers FakeFolders gives a path; the table stores them as the CSIDL of the matching
// row (row 28 holds kLocalAppData).
constexpr std::uint16_t kLocalAppData = 0x1C, kProfile = 0x28, kPersonal = 0x05,
                        kMyDocuments = 0x0C, kWindows = 0x24;

const FakeFolders& Machine() {
  // Built once; kPersonal and kMyDocuments share one path so DenouncePath's tie rule can be
  // tested.
  static const FakeFolders folders({{kLocalAppData, "/home/alice/.local/share"},
                                    {kProfile, "/home/alice"},
                                    {kPersonal, "/home/alice/Documents"},
                                    {kMyDocuments, "/home/alice/Documents"},
                                    {kWindows, "/usr"}});
  return folders;
}

// Row 0 has no path in Machine and stays empty, and Get checks its index: 50 throws
// std::out_of_range.
TEST(SysPaths, HoldsTheFiftyFoldersInTheirOrder) {
  const TSysPaths table(Machine());
  ASSERT_EQ(table.Count(), 50);
  EXPECT_EQ(table.Get(0).Name, "ADMINTOOLS");
  EXPECT_EQ(table.Get(28).Name, "LOCAL_APPDATA");
  EXPECT_EQ(table.Get(28).CSIDL, kLocalAppData);
  EXPECT_EQ(table.Get(28).Path, "/home/alice/.local/share");
  EXPECT_EQ(table.Get(49).Name, "WINDOWS");
  EXPECT_EQ(table.Get(0).Path, "");
  EXPECT_THROW(table.Get(50), std::out_of_range);
}

struct PathCase {
  const char* name;
  const char* input;
  const char* expected;
};

class AnnouncePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(AnnouncePathTest, ExpandsALeadingToken) {
  const TSysPaths table(Machine());
  EXPECT_EQ(table.AnnouncePath(GetParam().input, '*'), GetParam().expected);
}

// Lower case still finds LOCAL_APPDATA, so the name lookup ignores case; anything malformed or
// unknown yields an empty string, while a known folder without a path yields just the rest, "/x".
INSTANTIATE_TEST_SUITE_P(
    Tokens, AnnouncePathTest,
    ::testing::Values(PathCase{"LowerCaseToken", "*local_appdata*/Velmora Free",
                               "/home/alice/.local/share/Velmora Free"},
                      PathCase{"NoTokenUnchanged", "/data/file.txt", "/data/file.txt"},
                      PathCase{"DelimiterNotFirstGivesEmpty", "/a*b", ""},
                      PathCase{"NoClosingDelimiterGivesEmpty", "*LOCAL_APPDATA", ""},
                      PathCase{"UnknownNameGivesEmpty", "*NOSUCH*/x", ""},
                      PathCase{"TokenAlone", "*WINDOWS*", "/usr"},
                      PathCase{"FolderWithoutPathLeavesTheRest", "*COOKIES*/x", "/x"}),
    testsupport::RowName());

class DenouncePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(DenouncePathTest, FoldsTheLongestKnownFolder) {
  const TSysPaths table(Machine());
  EXPECT_EQ(table.DenouncePath(GetParam().input, '*'), GetParam().expected);
}

// Matching compares characters without regard to case: "/usr2/x" begins with "/usr", giving
// "*WINDOWS*2/x"; where two folders share a path, the row expects MYDOCUMENTS.
INSTANTIATE_TEST_SUITE_P(
    Folders, DenouncePathTest,
    ::testing::Values(PathCase{"LongestFolderWins", "/home/alice/.local/share/Velmora Free/Err.log",
                               "*LOCAL_APPDATA*/Velmora Free/Err.log"},
                      PathCase{"BelowNoFolderUnchanged", "/srv/data/x", "/srv/data/x"},
                      PathCase{"EqualFoldersTakeTheEarlierName", "/home/alice/Documents/a.txt",
                               "*MYDOCUMENTS*/a.txt"},
                      PathCase{"CaseIsIgnoredAndTheRestKeepsItsCase", "/HOME/ALICE/Notes.txt",
                               "*PROFILE*/Notes.txt"},
                      PathCase{"MatchIsOnCharactersNotComponents", "/usr2/x", "*WINDOWS*2/x"}),
    testsupport::RowName());

// The appended delimiter is '/', and a backslash at the end does not count as one; an empty path
// stays empty.
TEST(AddTrailingBackslash, AppendsThePathDelimiterOnce) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("/x"), "/x/");
  EXPECT_EQ(AddTrailingBackslash("/x/"), "/x/");
  EXPECT_EQ(AddTrailingBackslash("C:\\x"), "C:\\x/");
}

// The Linux folders follow HOME, the XDG variables and user-dirs.dirs.
TEST(SystemSpecialFolders, FollowXdgLocations) {
  testsupport::IsolatedHome home;
  const std::string h = home.home().string();
  std::filesystem::create_directories(home.home() / ".config");
  // Documents is moved to "$HOME/Dokumente", which must come out expanded; music is not listed, so
  // it falls back to h + "/Music".
  testsupport::WriteFileBytes(home.home() / ".config/user-dirs.dirs",
                              "# written by xdg-user-dirs-update\n"
                              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // The default constructor takes its folders from the platform rather than from FakeFolders.
  const TSysPaths table;
  const auto path = [&](const char* token) {
    return table.AnnouncePath(std::string("*") + token + "*", '*');
  };
  // BITBUCKET has no path on this platform, so the token alone gives an empty string.
  EXPECT_EQ(path("LOCAL_APPDATA"), h + "/.local/share");
  EXPECT_EQ(path("APPDATA"), h + "/.config");
  EXPECT_EQ(path("PROFILE"), h);
  EXPECT_EQ(path("PERSONAL"), h + "/Dokumente");
  EXPECT_EQ(path("MYDOCUMENTS"), h + "/Dokumente");
  EXPECT_EQ(path("MYMUSIC"), h + "/Music");
  EXPECT_EQ(path("FONTS"), h + "/.local/share/fonts");
  EXPECT_EQ(path("BITBUCKET"), "");
}

TEST(InitProductDataFolder, IsBelowTheLocalApplicationData) {
  testsupport::IsolatedHome home;
  // The global table is rebuilt first so it reads the isolated home instead of folders captured
  // earlier in the process.
  RebuildSysPaths();
  InitProductDataFolder();
  EXPECT_EQ(ProductDataFolder, (home.home() / ".local/share/Velmora Free").string());
  ProductDataFolder.clear();
  RebuildSysPaths();
}

}  // namespace
