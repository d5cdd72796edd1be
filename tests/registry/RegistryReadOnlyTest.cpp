// A store the user may read but not write still answers "reg query": on a
// read-only mount, when it belongs to another user, and on a full file
// system. Only writes fail, say why, and leave the store as it was. Needs
// root (mounts, and running the tool as another user).

#include <gtest/gtest.h>

#include <cstdio>

#include "ParamName.h"
#include "RegistryFixture.h"
#include "RegistryV1Store.h"
#include "RunProcess.h"
#include "ScopedMount.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using testsupport::RunProcess;

// The three ways a row makes the store unwritable. OtherOwner also changes how Reg starts the
// tool.
enum class Lock { ReadOnlyMount, OtherOwner, FullDisk };

// One parameter row. name gives the test its name, and addError stays at the read-only message
// except in the full-disk rows.
struct ReadOnlyRow {
  const char* name;
  Lock lock;
  bool firstVersionStore;  // written by the earlier schema, converted in memory
  std::string value;       // asked for under HKCU\Software\ž
  std::string shown;       // the answer's value line
  std::string addError = "the registry store is read-only";
};

// Writes zeros into `file` until the file system has no byte left.
void FillFileSystem(const fs::path& file) {
  // Unbuffered, so each fwrite goes to the file system at once and its return value shows the
  // first short write, not a failure deferred to fclose.
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::string block(4096, '\0');
  // Whole blocks until one no longer fits.
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  // Then single bytes, to take the last space smaller than a block, so afterwards not one byte is
  // free.
  while (std::fwrite(block.data(), 1, 1, f) == 1) {
  }
  std::fclose(f);
}

class RegistryReadOnly : public regtest::RegistryFixture,
                         public ::testing::WithParamInterface<ReadOnlyRow> {
 protected:
  // Runs the tool with HOME and XDG_CONFIG_HOME set to the isolated home, so it finds the same
  // store file as RegistryStorePath. For OtherOwner the command is wrapped in setpriv, which
  // switches user and group IDs and drops supplementary groups.
  testsupport::ProcessResult Reg(const std::vector<std::string>& args, Lock aLock) {
    std::vector<std::string> argv;
    if (aLock == Lock::OtherOwner) {
      argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    argv.push_back((testsupport::BinDir() / "velmora-cli").string());
    argv.push_back("reg");
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, {{"HOME", FHome.home().string()},
                             {"XDG_CONFIG_HOME", (FHome.home() / ".config").string()}});
  }
};

TEST_P(RegistryReadOnly, QueryAnswersAndAddFailsClearly) {
  const auto& row = GetParam();
  const fs::path store = platform::RegistryStorePath();
  const fs::path folder = store.parent_path();
  if (row.firstVersionStore) {
    regtest::WriteV1Store(store);
  } else {
    // The store is first filled by the tool itself, run as the current user (every lock except
    // OtherOwner runs it that way), before anything is locked.
    const auto add =
        Reg({"add", "HKCU\\Software\\Ž", "/v", "Ÿa", "/d", "one"}, Lock::ReadOnlyMount);
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }
  // The raw bytes before locking. The failed add must leave them exactly as they are.
  const auto before = testsupport::ReadFileBytes(store);

  // Held in an optional so that only the mounting rows mount, and the mount is undone when the
  // test leaves its scope.
  std::optional<testsupport::ScopedMount> mount;
  if (row.lock == Lock::ReadOnlyMount) {
    mount.emplace(testsupport::ScopedMount::ReadOnlyBind(folder), folder);
    ASSERT_TRUE(mount->mounted()) << "cannot bind-mount (the test needs root): " << mount->error();
  } else if (row.lock == Lock::FullDisk) {
    // The store alone (no journal, no shared-memory file) on a tiny file
    // system, filled up.
    mount.emplace(testsupport::ScopedMount::Tmpfs(), folder);
    ASSERT_TRUE(mount->mounted()) << "cannot mount a tmpfs (the test needs root): "
                                  << mount->error();
    // The tmpfs hides what the folder held, so the saved store bytes are written onto the new file
    // system before it is filled.
    testsupport::WriteFileBytes(store, before);
    FillFileSystem(folder / "filler");
  } else {
    // Readable by everyone on the way, writable by root only.
    for (fs::path p = folder; p != FHome.home().parent_path(); p = p.parent_path()) {
      fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    }
  }

  // Key and value are asked for in another spelling of case than they were stored in. The answer
  // must show the stored spelling, so lookup ignores case on a store that cannot be written.
  const auto query = Reg({"query", "HKCU\\Software\\ž", "/v", row.value}, row.lock);
  EXPECT_EQ(query.exitCode, 0) << query.err;
  EXPECT_EQ(query.out, "\nHKEY_CURRENT_USER\\Software\\Ž\n    " + row.shown + "\n\n");

  // The add must fail with exit code 1 and a message that contains the row's reason.
  const auto add = Reg({"add", "HKCU\\Software\\ž", "/v", "New", "/d", "x"}, row.lock);
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_NE(add.err.find(row.addError), std::string::npos) << add.err;
  EXPECT_EQ(testsupport::ReadFileBytes(store), before);
  // A second query shows that the failed add left the store readable and the answer unchanged.
  const auto again = Reg({"query", "HKCU\\Software\\ž", "/v", row.value}, row.lock);
  EXPECT_EQ(again.out, query.out) << again.err;
}

// Every lock once with a store the tool created and once with one from WriteV1Store. The value and
// shown line of each row follow the store that row starts with.
INSTANTIATE_TEST_SUITE_P(Stores, RegistryReadOnly,
                         ::testing::Values(ReadOnlyRow{.name = "read_only_mount",
                                                       .lock = Lock::ReadOnlyMount,
                                                       .firstVersionStore = false,
                                                       .value = "ÿA",
                                                       .shown = "Ÿa    REG_SZ    one"},
                                           ReadOnlyRow{.name = "other_owner",
                                                       .lock = Lock::OtherOwner,
                                                       .firstVersionStore = false,
                                                       .value = "ÿA",
                                                       .shown = "Ÿa    REG_SZ    one"},
                                           ReadOnlyRow{.name = "earlier_version_on_read_only_mount",
                                                       .lock = Lock::ReadOnlyMount,
                                                       .firstVersionStore = true,
                                                       .value = "ŸA (2)",
                                                       .shown = "ÿa (2)    REG_SZ    two"},
                                           ReadOnlyRow{.name = "earlier_version_of_other_owner",
                                                       .lock = Lock::OtherOwner,
                                                       .firstVersionStore = true,
                                                       .value = "ÿa",
                                                       .shown = "Ÿa    REG_SZ    one"},
                                           ReadOnlyRow{.name = "full_file_system",
                                                       .lock = Lock::FullDisk,
                                                       .firstVersionStore = false,
                                                       .value = "ÿA",
                                                       .shown = "Ÿa    REG_SZ    one",
                                                       .addError = "not enough space on the disk"},
                                           ReadOnlyRow{
                                               .name = "earlier_version_on_full_file_system",
                                               .lock = Lock::FullDisk,
                                               .firstVersionStore = true,
                                               .value = "ŸA (2)",
                                               .shown = "ÿa (2)    REG_SZ    two",
                                               .addError = "not enough space on the disk"}),
                         testsupport::RowName());

}  // namespace
