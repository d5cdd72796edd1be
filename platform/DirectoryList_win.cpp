// Folder listing on Windows: FindFirstFileExW on the extended-length path, so
// that neither the depth of a tree nor trailing dots in names stop it. The
// attribute bits are the system's own; a reparse point (a symbolic link, a
// junction) carries 0x400 and, for a folder, 0x10 too, which the scan never
// enters.

#include "platform/DirectoryList.h"
#include "platform/Win32_win.h"

namespace platform {

namespace {

class TFindHandle {
 public:
  explicit TFindHandle(HANDLE AHandle) : FHandle(AHandle) {}
  ~TFindHandle() {
    if (FHandle != INVALID_HANDLE_VALUE) ::FindClose(FHandle);
  }
  TFindHandle(const TFindHandle&) = delete;
  TFindHandle& operator=(const TFindHandle&) = delete;
  HANDLE Get() const { return FHandle; }

 private:
  HANDLE FHandle;
};

constexpr std::uint32_t kKeptAttributes =
    AttrReadOnly | AttrHidden | AttrSystem | AttrDirectory | AttrArchive | AttrSymbolicLink;

// The size of what a link to a file points to: it is copied as that file.
// False for a dangling link.
bool TargetSize(const std::wstring& AFull, std::int64_t& ASize) {
  const THandle target(::CreateFileW(AFull.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  if (!target.IsOpen() || !::GetFileSizeEx(target.Get(), &size)) return false;
  ASize = size.QuadPart;
  return true;
}

class TWinDirectoryEnumerator final : public IDirectoryEnumerator {
 public:
  bool List(const std::filesystem::path& AFolder, std::vector<DirectoryEntry>& AEntries) override {
    AEntries.clear();
    std::wstring folder = ExtendedPath(AFolder);
    if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
    WIN32_FIND_DATAW data{};
    const TFindHandle find(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data,
                                              FindExSearchNameMatch, nullptr,
                                              FIND_FIRST_EX_LARGE_FETCH));
    if (find.Get() == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      DirectoryEntry entry;
      entry.name = name;
      entry.attr = data.dwFileAttributes & kKeptAttributes;
      if ((entry.attr & AttrDirectory) == 0) {
        entry.size = static_cast<std::int64_t>(
            static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        if ((entry.attr & AttrSymbolicLink) != 0 && !TargetSize(folder + name, entry.size))
          continue;  // a dangling link: nothing to copy
      }
      AEntries.push_back(std::move(entry));
    } while (::FindNextFileW(find.Get(), &data));
    return true;
  }
};

}  // namespace

IDirectoryEnumerator& SystemDirectoryEnumerator() {
  static TWinDirectoryEnumerator enumerator;
  return enumerator;
}

}  // namespace platform
