/*
 * Creates per-test folders and removes them, sets environment variables for a scope, and reads and
 * writes whole files as bytes, using MakeUniqueFolder, GetEnvironment, SetEnvironment and
 * RemoveDeepTree for the system's part. IsolatedHome declares its TempDir before its four
 * ScopedEnv members, so the variables point into a folder that already exists and are restored
 * before that folder is removed.
 */
#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "TempDirSystem.h"

namespace testsupport {

TempDir::TempDir() : FPath(MakeUniqueFolder(std::filesystem::temp_directory_path())) {}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(
           FPath, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinks are skipped so that only folders inside the tree get their permissions changed,
    // never what a link points to.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The iterator yields only entries below FPath, so the root gets write permission separately.
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(FPath, ec);
  // The fallback runs only when remove_all left something behind, such as a tree deeper than the
  // longest path the system accepts.
  if (std::filesystem::exists(FPath, ec)) RemoveDeepTree(FPath);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value)
    : FName(std::move(name)), FOld(GetEnvironment(FName)) {
  SetEnvironment(FName, value);
}

// A variable that was unset before (FOld is std::nullopt) is removed again rather than left set to
// an empty value.
ScopedEnv::~ScopedEnv() { SetEnvironment(FName, FOld); }

IsolatedHome::IsolatedHome()
    : FHome("HOME", FDir.path().string()),
      FConfig("XDG_CONFIG_HOME", (FDir.path() / ".config").string()),
      FData("XDG_DATA_HOME", (FDir.path() / ".local/share").string()),
      FCache("XDG_CACHE_HOME", (FDir.path() / ".cache").string()) {}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
