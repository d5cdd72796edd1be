#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "TempDirSystem.h"
#include "platform/Win32_win.h"

namespace testsupport {

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& AParent) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "velmora-test-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    const std::filesystem::path folder = AParent / name;
    // Fails for a name already taken, so the folder is this caller's alone.
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder in " +
                           platform::Utf8FromWide(AParent.native()));
}

std::optional<std::string> GetEnvironment(const std::string& AName) {
  const wchar_t* value = ::_wgetenv(platform::WideFromUtf8(AName).c_str());
  if (!value) return std::nullopt;
  return platform::Utf8FromWide(value);
}

void SetEnvironment(const std::string& AName, const std::optional<std::string>& AValue) {
  // An empty value removes the variable from the C runtime and the process.
  ::_wputenv_s(platform::WideFromUtf8(AName).c_str(),
               AValue ? platform::WideFromUtf8(*AValue).c_str() : L"");
}

// Only Linux's tests make trees deeper than the longest path.
void RemoveDeepTree(const std::filesystem::path& /*APath*/) {}

}  // namespace testsupport
