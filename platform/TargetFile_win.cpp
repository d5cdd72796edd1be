// Targets on Windows: opened for writing with reading shared, so that a
// second writer of the same file is refused by the system (a sharing
// violation) before anything is truncated or written.

#include <algorithm>
#include <limits>

#include "platform/PathText.h"
#include "platform/TargetFile.h"
#include "platform/Win32_win.h"

namespace platform {

namespace {

constexpr DWORD kMaxChunk = 1u << 30;  // one WriteFile call

bool IsDiskFull(DWORD ACode) { return ACode == ERROR_DISK_FULL || ACode == ERROR_HANDLE_DISK_FULL; }

class TWinTargetFile final : public ITargetFile {
 public:
  TWinTargetFile(THandle AHandle, std::int64_t ASize) : FHandle(std::move(AHandle)), FSize(ASize) {}

  std::int64_t Size() const override { return FSize; }
  std::int64_t Write(const std::byte* AData, std::size_t ACount) override {
    const std::int64_t done = WriteChunks(AData, ACount, nullptr, true);
    if (done > 0) FSize += done;
    return done;
  }
  std::int64_t WriteAt(std::int64_t AOffset, const std::byte* AData, std::size_t ACount) override {
    return WriteChunks(AData, ACount, &AOffset, false);
  }
  std::string LastErrorText() const override { return FLastError; }

 private:
  // Writes at the file pointer, or at *AOffset; on a full disk the bytes
  // stored so far when AShortOnFull, else -1 unless some were stored.
  std::int64_t WriteChunks(const std::byte* AData, std::size_t ACount, const std::int64_t* AOffset,
                           bool AShortOnFull) {
    std::size_t done = 0;
    while (done < ACount) {
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(ACount - done, kMaxChunk));
      OVERLAPPED at{};
      if (AOffset) {
        const auto offset = static_cast<std::uint64_t>(*AOffset) + done;
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      }
      DWORD written = 0;
      if (!::WriteFile(FHandle.Get(), AData + done, chunk, &written, AOffset ? &at : nullptr)) {
        const DWORD error = ::GetLastError();
        FLastError = SystemErrorText(error);
        if (!(AShortOnFull && IsDiskFull(error)) && done == 0) return -1;
        break;
      }
      if (written == 0) break;
      done += written;
    }
    return static_cast<std::int64_t>(done);
  }

  THandle FHandle;
  std::int64_t FSize = 0;
  std::string FLastError;
};

// Reading is shared, writing is not: the system refuses a second writer.
THandle OpenForWriting(const std::filesystem::path& APath, DWORD ADisposition,
                       std::string& AReason) {
  THandle handle(::CreateFileW(ExtendedPath(APath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               ADisposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.IsOpen()) {
    const DWORD error = ::GetLastError();
    AReason = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                  ? std::string(TargetBusyText)
                  : SystemErrorText(error);
  }
  return handle;
}

class TWinTargetCreator final : public ITargetCreator {
 public:
  std::unique_ptr<ITargetFile> Create(const std::filesystem::path& APath,
                                      std::string& AError) override {
    // Truncated only once held, as the Linux writer does.
    std::string reason;
    THandle handle = OpenForWriting(APath, OPEN_ALWAYS, reason);
    if (handle.IsOpen() && !::SetEndOfFile(handle.Get()))
      reason = SystemErrorText(::GetLastError());
    if (!reason.empty()) {
      AError = "cannot create \"" + Utf8FromPath(APath) + "\": " + reason;
      return nullptr;
    }
    return std::make_unique<TWinTargetFile>(std::move(handle), 0);
  }
  std::unique_ptr<ITargetFile> OpenExisting(const std::filesystem::path& APath,
                                            std::string& AError) override {
    std::string reason;
    THandle handle = OpenForWriting(APath, OPEN_EXISTING, reason);
    LARGE_INTEGER size{};
    if (handle.IsOpen() && !::GetFileSizeEx(handle.Get(), &size))
      reason = SystemErrorText(::GetLastError());
    if (!reason.empty()) {
      AError = "cannot open \"" + Utf8FromPath(APath) + "\" for writing: " + reason;
      return nullptr;
    }
    return std::make_unique<TWinTargetFile>(std::move(handle), size.QuadPart);
  }
};

}  // namespace

ITargetCreator& SystemTargetCreator() {
  static TWinTargetCreator creator;
  return creator;
}

}  // namespace platform
