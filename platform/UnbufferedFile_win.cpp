// The system's unbuffered opener on Windows: CreateFileW with
// FILE_FLAG_NO_BUFFERING on the file itself, or on a drive ("\\.\D:") for a
// whole disc; a file on a volume that refuses 2048-byte unbuffered reads is
// read through the cache instead (see ReadAtSource_win.cpp).

#include "platform/ReadAtFile.h"
#include "platform/UnbufferedFile.h"
#include "platform/Win32_win.h"

namespace platform {

namespace {

class TWinUnbufferedOpener final : public IUnbufferedOpener {
 public:
  std::unique_ptr<IUnbufferedFile> Open(const std::filesystem::path& APath,
                                        std::string& AError) override {
    auto source = OpenReadAtSource(APath, AError);
    if (!source) return nullptr;
    const auto size = source->Length();
    if (!size) {
      AError = "cannot tell the size of \"" + Utf8FromWide(APath.native()) +
               "\": " + SystemErrorText(::GetLastError());
      return nullptr;
    }
    return std::make_unique<TReadAtFile>(std::move(source), *size, ReadPath::Direct);
  }
};

}  // namespace

std::optional<FileId> FileIdOf(const std::filesystem::path& APath) {
  // No access asked for: the identity only, also of a file others hold.
  const THandle handle(::CreateFileW(ExtendedPath(APath).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.IsOpen()) return std::nullopt;
  return FileIdOfHandle(handle.Get());
}

IUnbufferedOpener& SystemUnbufferedOpener() {
  static TWinUnbufferedOpener opener;
  return opener;
}

// Windows has no mount table to stand in for; the opener is the system's.
std::unique_ptr<IUnbufferedOpener> MakeSystemUnbufferedOpener(const std::filesystem::path&) {
  return std::make_unique<TWinUnbufferedOpener>();
}

}  // namespace platform
