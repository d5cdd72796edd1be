// File basics on Windows: the locked append of the shared logs (LockFileEx on
// the whole file), whole-file reads of regular files and the program's own
// path.

#include "platform/Files.h"
#include "platform/PathText.h"
#include "platform/Win32_win.h"

#include <thread>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool LockWithin(HANDLE AFile, std::chrono::milliseconds AWait) {
  const auto deadline = std::chrono::steady_clock::now() + AWait;
  for (;;) {
    OVERLAPPED whole{};
    if (::LockFileEx(AFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole))
      return true;
    if (::GetLastError() != ERROR_LOCK_VIOLATION) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

bool AppendToFile(const std::filesystem::path& APath, std::string_view ABytes,
                  std::chrono::milliseconds ALockWait) {
  // FILE_APPEND_DATA alone: every write goes to the end as it is then.
  const THandle file(::CreateFileW(ExtendedPath(APath).c_str(), FILE_APPEND_DATA, kShareAll,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen() || !LockWithin(file.Get(), ALockWait)) return false;
  const char* data = ABytes.data();
  std::size_t left = ABytes.size();
  while (left > 0) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
    if (!::WriteFile(file.Get(), data, chunk, &written, nullptr) || written == 0)
      return false;  // a full disk stores nothing more; never spin on it
    data += written;
    left -= written;
  }
  return true;  // closing the handle releases the lock
}

ReadFileStatus ReadRegularFile(const std::filesystem::path& APath, std::uint64_t AMaxBytes,
                               std::string& ABytes, std::string& AError) {
  ABytes.clear();
  const auto failed = [&AError](DWORD ACode) {
    AError = SystemErrorText(ACode);
    return ACode == ERROR_FILE_NOT_FOUND || ACode == ERROR_PATH_NOT_FOUND ? ReadFileStatus::Missing
                                                                          : ReadFileStatus::Failed;
  };
  const THandle file(::CreateFileW(ExtendedPath(APath).c_str(), GENERIC_READ, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.IsOpen()) return failed(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info)) return failed(::GetLastError());
  // A folder, a pipe or a device is refused without being read.
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return ReadFileStatus::NotRegular;
  const std::uint64_t size =
      static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  if (size > AMaxBytes) return ReadFileStatus::TooLarge;
  // At most one chunk past the limit is read, however the file grows meanwhile.
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr))
      return failed(::GetLastError());
    if (got == 0) return ReadFileStatus::Read;
    if (got > AMaxBytes - ABytes.size()) {
      ABytes.clear();
      return ReadFileStatus::TooLarge;
    }
    ABytes.append(chunk, got);
  }
}

std::filesystem::path SelfExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::filesystem::path();
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
