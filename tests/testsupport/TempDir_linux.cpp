/*
 * Provides the Linux side of the test-folder helpers. Folders come from mkdtemp, variables from
 * getenv and setenv, deep trees are removed by running rm, and MakeNestedFolders builds trees
 * through descriptor-relative calls.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "RunProcess.h"
#include "TempDir.h"
#include "TempDirSystem.h"
#include "platform/FileDescriptor.h"

namespace testsupport {

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& AParent) {
  std::string pattern = (AParent / "velmora-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place and makes the folder readable only by its
  // owner.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::optional<std::string> GetEnvironment(const std::string& AName) {
  const char* value = std::getenv(AName.c_str());
  if (!value) return std::nullopt;
  return value;
}

void SetEnvironment(const std::string& AName, const std::optional<std::string>& AValue) {
  if (AValue)
    ::setenv(AName.c_str(), AValue->c_str(), 1);
  else
    ::unsetenv(AName.c_str());
}

// rm walks such trees by descriptors.
void RemoveDeepTree(const std::filesystem::path& APath) {
  RunProcess({"rm", "-rf", "--", APath.string()});
}

void MakeNestedFolders(const std::filesystem::path& ARoot, int ADepth, const std::string& AName) {
  // Each level is created and opened relative to the previous level's descriptor, so no full path
  // is ever formed.
  platform::FileDescriptor fd(::open(ARoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The loop stops early once fd is closed. An existing level (EEXIST) is reused rather than
  // treated as an error.
  for (int i = 0; fd.IsOpen() && i < ADepth; ++i) {
    // A level that cannot be made fails the fixture rather than leaving a
    // shallower tree than the test asked for.
    if (::mkdirat(fd.Get(), AName.c_str(), 0755) != 0 && errno != EEXIST)
      fd.Reset();
    else
      fd.Reset(::openat(fd.Get(), AName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  // The exception is also thrown when ARoot itself cannot be opened.
  if (!fd.IsOpen()) throw std::runtime_error("cannot make nested folders in " + ARoot.string());
}

}  // namespace testsupport
