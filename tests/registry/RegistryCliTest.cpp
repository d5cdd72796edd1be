// velmora-cli reg as users and installers run it: real processes on an
// isolated store.

#include "ParamName.h"
#include "RegistryFixture.h"
#include "RunProcess.h"
#include "support/uWorkWithRegistry.h"

namespace {

using testsupport::PrintTo;
using testsupport::ProcessResult;
using testsupport::RunProcess;

// Runs velmora-cli as a separate process whose HOME and XDG_CONFIG_HOME point into the fixture's
// home. The tests then expect the CLI and in-process RegistryUtils or TRegistry calls to see the
// same store.
class RegCli : public regtest::RegistryFixture {
 protected:
  // Puts the binary path and the "reg" subcommand in front of the caller's arguments. args is
  // taken by value, so the caller's list is left unchanged.
  ProcessResult Reg(std::vector<std::string> args) {
    args.insert(args.begin(), {(testsupport::BinDir() / "velmora-cli").string(), "reg"});
    return RunProcess(args, Env());
  }
  // Only these two variables are passed, so the child finds the store from the fixture's home and
  // not the real user's.
  std::map<std::string, std::string> Env() const {
    return {{"HOME", FHome.home().string()},
            {"XDG_CONFIG_HOME", (FHome.home() / ".config").string()}};
  }
};

// Commands use the short root HKCU, but query output prints it as HKEY_CURRENT_USER followed by
// the stored key path.
const std::string kKey = "HKCU\\Software\\Velmora Free";

struct KindRow {
  const char* name;
  std::string type;
  std::string data;
  // The exact text that follows the value name on the query line: the type name, four spaces, then
  // the data as printed.
  std::string shown;  // the value line of reg query
};

class RegCliKinds : public RegCli, public ::testing::WithParamInterface<KindRow> {};

// Query output is a blank line, the full key path, then the value line indented four spaces with
// fields separated by four spaces, and a closing blank line.
TEST_P(RegCliKinds, AddThenQueryRoundTrips) {
  const auto& row = GetParam();
  const auto add = Reg({"add", kKey, "/v", "Value", "/t", row.type, "/d", row.data, "/f"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  const auto query = Reg({"query", kKey, "/v", "Value"});
  ASSERT_EQ(query.exitCode, 0) << query.err;
  EXPECT_EQ(query.out,
            "\nHKEY_CURRENT_USER\\Software\\Velmora Free\n    Value    " + row.shown + "\n\n");
}

// Type names match in any case (reg_expand_sz). DWORD data given in decimal or hex prints as
// lower-case hex, so 1025 prints as 0x401. Binary data prints as upper-case digits.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RegCliKinds,
    ::testing::Values(
        KindRow{"string", "REG_SZ", "/opt/velmora free", "REG_SZ    /opt/velmora free"},
        KindRow{"empty_string", "REG_SZ", "", "REG_SZ    "},
        KindRow{"utf8_string", "REG_SZ", "/home/мария/диск", "REG_SZ    /home/мария/диск"},
        KindRow{"expandable", "reg_expand_sz", "$HOME/x", "REG_EXPAND_SZ    $HOME/x"},
        KindRow{"dword_decimal", "REG_DWORD", "1025", "REG_DWORD    0x401"},
        KindRow{"dword_hex", "REG_DWORD", "0xFFFFFFFF", "REG_DWORD    0xffffffff"},
        KindRow{"binary", "REG_BINARY", "000aFF", "REG_BINARY    000AFF"},
        KindRow{"empty_binary", "REG_BINARY", "", "REG_BINARY    "},
        // String data prints on one line, escaped as scan escapes names.
        KindRow{"string_with_line_breaks_and_tab", "REG_SZ", "a\nb\r\nc\td",
                "REG_SZ    a\\nb\\r\\nc\\td"},
        KindRow{"string_with_backslash", "REG_SZ", "C:\\x41\\", "REG_SZ    C:\\\\x41\\\\"},
        KindRow{"expandable_with_terminal_escape", "REG_EXPAND_SZ", "\x1b[2J$HOME",
                "REG_EXPAND_SZ    \\x1B[2J$HOME"}),
    testsupport::RowName());

// Values added by the CLI are read back in-process, and a subkey made in-process shows in the CLI
// query as a bare key line after the values. The query path is in other cases and still finds the
// key.
TEST_F(RegCli, InstallerValuesReachThePrograms) {
  ASSERT_EQ(
      Reg({"add", kKey, "/v", "InstallPath", "/t", "REG_SZ", "/d", "/opt/velmora-free"}).exitCode,
      0);
  ASSERT_EQ(Reg({"add", kKey, "/v", "LCID", "/t", "REG_DWORD", "/d", "0x401"}).exitCode, 0);
  EXPECT_EQ(RegistryUtils::GetStrValueDef(regtest::kProductKey, "InstallPath", "-"),
            "/opt/velmora-free");
  EXPECT_EQ(RegistryUtils::GetIntegerValue(regtest::kProductKey, "LCID"), 1025);
  RegistryUtils::SetStrValue("Software\\Velmora Free\\General", "SavePath", "/media/x");
  const auto query = Reg({"query", "hkey_current_user\\software\\VELMORA FREE"});
  ASSERT_EQ(query.exitCode, 0) << query.err;
  EXPECT_EQ(query.out,
            "\nHKEY_CURRENT_USER\\Software\\Velmora Free\n"
            "    InstallPath    REG_SZ    /opt/velmora-free\n"
            "    LCID    REG_DWORD    0x401\n"
            "\n"
            "HKEY_CURRENT_USER\\Software\\Velmora Free\\General\n");
}

// The second add names the key and value in other cases. It overwrites the first value, and the
// stored name keeps the spelling of its first write. With no /t, the value is REG_SZ.
TEST_F(RegCli, NamesAreCaseInsensitive) {
  ASSERT_EQ(Reg({"add", kKey, "/v", "InstallPath", "/d", "/a"}).exitCode, 0);
  ASSERT_EQ(Reg({"add", "hkcu\\SOFTWARE\\velmora free", "/v", "INSTALLPATH", "/d", "/b"}).exitCode,
            0);
  const auto query = Reg({"query", "HKCU\\software\\Velmora FREE", "/v", "installpath"});
  ASSERT_EQ(query.exitCode, 0) << query.err;
  EXPECT_EQ(query.out,
            "\nHKEY_CURRENT_USER\\Software\\Velmora Free\n    InstallPath    REG_SZ    /b\n\n");
}

// Names written in one case and asked for in another, beyond Latin-1.
struct FoldRow {
  const char* name;
  // written names the key under HKCU\Software, and with "a" appended it also names the value, so
  // folding is tried on both key and value lookup.
  std::string written;  // key under HKCU\Software, and the value's name
  std::string asked;
};

class RegCliFolds : public RegCli, public ::testing::WithParamInterface<FoldRow> {};

// The output shows the key and value as written, so case is folded only for lookup. Each row pairs
// a capital with a lower-case form outside Latin-1, final sigma included.
TEST_P(RegCliFolds, QueryFindsTheOtherCase) {
  const auto& row = GetParam();
  const auto add =
      Reg({"add", "HKCU\\Software\\" + row.written, "/v", row.written + "a", "/d", "one"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  const auto query = Reg({"query", "HKCU\\Software\\" + row.asked, "/v", row.asked + "a"});
  ASSERT_EQ(query.exitCode, 0) << query.err;
  EXPECT_EQ(query.out, "\nHKEY_CURRENT_USER\\Software\\" + row.written + "\n    " + row.written +
                           "a    REG_SZ    one\n\n");
}

INSTANTIATE_TEST_SUITE_P(Letters, RegCliFolds,
                         ::testing::Values(FoldRow{"z_caron", "Ž", "ž"},
                                           FoldRow{"y_diaeresis", "Ÿ", "ÿ"},
                                           FoldRow{"z_acute", "Ź", "ź"}, FoldRow{"z_dot", "Ż", "ż"},
                                           FoldRow{"final_sigma", "Σ", "ς"},
                                           FoldRow{"iota_tonos", "Ί", "ί"}),
                         testsupport::RowName());

// A key that was never created fails with status 1 and the standard message. A key added with no
// values queries to its header alone. A value missing from an existing key also fails.
TEST_F(RegCli, MissingKeyAndMissingValueFail) {
  const auto key = Reg({"query", kKey});
  EXPECT_EQ(key.exitCode, 1);
  EXPECT_NE(
      key.err.find("ERROR: The system was unable to find the specified registry key or value."),
      std::string::npos)
      << key.err;
  ASSERT_EQ(Reg({"add", kKey}).exitCode, 0);  // the key alone
  const auto empty = Reg({"query", kKey});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "\nHKEY_CURRENT_USER\\Software\\Velmora Free\n\n");
  const auto value = Reg({"query", kKey, "/v", "LCID"});
  EXPECT_EQ(value.exitCode, 1);
  EXPECT_NE(value.err.find("unable to find"), std::string::npos);
}

// Deleting a value ignores its case, and deleting it again fails with 1. Deleting HKCU\software
// takes its whole subtree; a second delete fails because the key is gone.
TEST_F(RegCli, DeleteRemovesValuesAndKeys) {
  ASSERT_EQ(Reg({"add", kKey + "\\General", "/v", "SavePath", "/d", "/x"}).exitCode, 0);
  ASSERT_EQ(Reg({"add", kKey, "/v", "LCID", "/t", "REG_DWORD", "/d", "1"}).exitCode, 0);
  EXPECT_EQ(Reg({"delete", kKey, "/v", "lcid", "/f"}).exitCode, 0);
  EXPECT_EQ(Reg({"query", kKey, "/v", "LCID"}).exitCode, 1);
  EXPECT_EQ(Reg({"delete", kKey, "/v", "LCID"}).exitCode, 1);
  EXPECT_EQ(Reg({"delete", "HKCU\\software"}).exitCode, 0);
  EXPECT_EQ(Reg({"query", kKey + "\\General"}).exitCode, 1);
  EXPECT_EQ(Reg({"delete", "HKCU\\software"}).exitCode, 1);
}

// Names of keys and values print escaped too: every line of the answer is
// one key or one value.
TEST_F(RegCli, NamesWithLineBreaksPrintOnOneLine) {
  // The key name holds a newline, and the value name a tab and a newline. The query prints them as
  // \n and \t, so the parent's listing shows the subkey on a single line.
  ASSERT_EQ(Reg({"add", kKey + "\\two\nlines", "/v", "a\tb\nc", "/d", "x"}).exitCode, 0);
  const auto key = Reg({"query", kKey});
  ASSERT_EQ(key.exitCode, 0) << key.err;
  EXPECT_EQ(key.out,
            "\nHKEY_CURRENT_USER\\Software\\Velmora Free\n\n"
            "HKEY_CURRENT_USER\\Software\\Velmora Free\\two\\nlines\n");
  const auto value = Reg({"query", kKey + "\\two\nlines"});
  ASSERT_EQ(value.exitCode, 0) << value.err;
  EXPECT_EQ(value.out,
            "\nHKEY_CURRENT_USER\\Software\\Velmora Free\\two\\nlines\n"
            "    a\\tb\\nc    REG_SZ    x\n\n");
}

// A tree deeper than SQLite's limit of nested cascades (1000) is added,
// read and deleted whole.
TEST_F(RegCli, DeletesAKeyTreeOfAnyDepth) {
  // 1500 levels of \k under Deep, deeper than the nesting limit named above.
  std::string deep = "HKCU\\Software\\Deep";
  for (int level = 0; level < 1500; ++level) deep += "\\k";
  ASSERT_EQ(Reg({"add", deep, "/v", "Bottom", "/d", "1500"}).exitCode, 0);
  ASSERT_EQ(Reg({"add", kKey, "/v", "Stays", "/d", "yes"}).exitCode, 0);
  const auto bottom = Reg({"query", deep, "/v", "Bottom"});
  ASSERT_EQ(bottom.exitCode, 0) << bottom.err;
  EXPECT_NE(bottom.out.find("    Bottom    REG_SZ    1500\n"), std::string::npos);

  // The delete starts at the top of the tree and must remove all 1500 levels in one command.
  const auto removed = Reg({"delete", "HKCU\\Software\\Deep", "/f"});

  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(removed.out, "The operation completed successfully.\n");
  EXPECT_EQ(Reg({"query", "HKCU\\Software\\Deep"}).exitCode, 1);
  EXPECT_EQ(Reg({"query", deep}).exitCode, 1);
  EXPECT_EQ(Reg({"query", kKey, "/v", "Stays"}).exitCode, 0) << "a sibling tree stays";
  // Only that tree went: Software holds Velmora Free alone.
  platform::TRegistry reg(platform::raRead);
  ASSERT_TRUE(reg.OpenKey("\\Software", false));
  // After the delete, Software has only the product key as a child, so the Deep tree went and the
  // sibling tree stayed.
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Velmora Free"});
}

// HKCR values go to a separate hive: FindKey_Classes finds the key, HKCU does not. The empty value
// name given with /ve prints as (Default), and .ISO finds the key stored as .iso.
TEST_F(RegCli, ClassesRootIsItsOwnHive) {
  ASSERT_EQ(Reg({"add", "HKCR\\.iso", "/ve", "/d", "isofile"}).exitCode, 0);
  EXPECT_TRUE(RegistryUtils::FindKey_Classes(".iso"));
  EXPECT_EQ(Reg({"query", "HKCU\\.iso"}).exitCode, 1);
  const auto query = Reg({"query", "HKEY_CLASSES_ROOT\\.ISO"});
  EXPECT_EQ(query.out, "\nHKEY_CLASSES_ROOT\\.iso\n    (Default)    REG_SZ    isofile\n\n");
}

struct BadRow {
  const char* name;
  // The arguments that follow "reg" on the command line.
  std::vector<std::string> args;
};

class RegCliRejects : public RegCli, public ::testing::WithParamInterface<BadRow> {};

// A rejected command exits with 1, writes a message only to stderr, and leaves no store file
// behind.
TEST_P(RegCliRejects, WithStatusOneAndAMessage) {
  const auto result = Reg(GetParam().args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(result.err.empty());
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_FALSE(std::filesystem::exists(platform::RegistryStorePath()));
}

// HKLM is not an accepted root. 4294967296 is 2^32, one above the largest DWORD. An odd number of
// binary digits is rejected here, unlike WriteBinStr, which drops the last digit. "HKCU\a\\b"
// holds an empty path part.
INSTANTIATE_TEST_SUITE_P(
    Args, RegCliRejects,
    ::testing::Values(
        BadRow{"no_key", {"query"}},
        BadRow{"unknown_root", {"add", "HKLM\\Software", "/v", "x", "/d", "y"}},
        BadRow{"unknown_operation", {"copy", kKey}},
        BadRow{"unknown_type", {"add", kKey, "/v", "x", "/t", "REG_QWORD", "/d", "1"}},
        BadRow{"dword_too_big", {"add", kKey, "/v", "x", "/t", "REG_DWORD", "/d", "4294967296"}},
        BadRow{"dword_not_a_number", {"add", kKey, "/v", "x", "/t", "REG_DWORD", "/d", "12a"}},
        BadRow{"binary_odd_digits", {"add", kKey, "/v", "x", "/t", "REG_BINARY", "/d", "0aF"}},
        BadRow{"binary_not_hex", {"add", kKey, "/v", "x", "/t", "REG_BINARY", "/d", "zz"}},
        BadRow{"v_without_name", {"add", kKey, "/v"}},
        BadRow{"unknown_switch", {"add", kKey, "/x"}},
        BadRow{"malformed_path", {"add", "HKCU\\a\\\\b"}}),
    testsupport::RowName());

// Two processes, each adding 500 values to the same key through velmora-cli
// at the same time: all 1000 are there afterwards.
TEST_F(RegCli, TwoProcessesAddingAtOnceLoseNothing) {
  const std::string cli = (testsupport::BinDir() / "velmora-cli").string();
  // In the loop, $0 is the CLI path and $1 the name prefix. Each pass adds the DWORD $1_$i holding
  // $i, and any failed add makes the loop exit with 1.
  const std::string loop =
      "i=0; while [ $i -lt 500 ]; do \"$0\" reg add 'HKCU\\Software\\Velmora Free\\Load' /v $1_$i "
      "/t REG_DWORD /d $i >/dev/null || exit 1; i=$((i+1)); done";
  // The outer shell starts the loop twice in the background with prefixes A and B. It waits for
  // both and ORs their exit codes, so a failure in either loop fails the run.
  const auto result = RunProcess({"sh", "-c",
                                  "sh -c \"$1\" \"$0\" A & a=$!; sh -c \"$1\" \"$0\" B & b=$!; "
                                  "wait $a; ra=$?; wait $b; rb=$?; exit $((ra | rb))",
                                  cli, loop},
                                 Env());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  platform::TRegistry reg(platform::raRead);
  ASSERT_TRUE(reg.OpenKey(regtest::kProductKey + "\\Load", false));
  const auto names = reg.GetValueNames();
  // Exactly 1000 names means no add from one process overwrote or lost a value added by the other.
  EXPECT_EQ(names.size(), 1000u);
  for (const char* p : {"A", "B"}) {
    for (int i = 0; i < 500; ++i) {
      EXPECT_EQ(reg.ReadInteger(std::string(p) + "_" + std::to_string(i)), i);
    }
  }
  // Asking for b_499 finds B_499 despite the case, and 499 prints as 0x1f3.
  const auto query = Reg({"query", kKey + "\\Load", "/v", "b_499"});
  EXPECT_EQ(
      query.out,
      "\nHKEY_CURRENT_USER\\Software\\Velmora Free\\Load\n    B_499    REG_DWORD    0x1f3\n\n");
}

}  // namespace
