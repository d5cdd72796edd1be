// Sector reads from a drive ("\\.\D:") or an image file opened with
// FILE_FLAG_NO_BUFFERING, so that every read, retries included, reaches the
// drive.

#include "platform/ReadAtSource.h"
// windows.h (through Win32_win.h) before the device headers that build on it.
#include "platform/Win32_win.h"

#include <winioctl.h>
// winioctl.h before the CD-ROM requests that build on its definitions.
#include <ntddcdrm.h>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

THandle OpenForReading(const std::filesystem::path& APath, DWORD AFlags) {
  return THandle(::CreateFileW(ExtendedPath(APath).c_str(), GENERIC_READ, kShareAll, nullptr,
                               OPEN_EXISTING, AFlags, nullptr));
}

bool IsDiskObject(HANDLE AHandle) { return ::GetFileType(AHandle) == FILE_TYPE_DISK; }

// "\\.\D:", "\\.\CdRom0", "\\.\PhysicalDrive1": a drive, not a file.
bool IsDevicePath(const std::filesystem::path& APath) {
  return APath.native().rfind(L"\\\\.\\", 0) == 0;
}

class THandleSource final : public IReadAtSource {
 public:
  THandleSource(THandle AHandle, std::filesystem::path APath)
      : FHandle(std::move(AHandle)), FPath(std::move(APath)) {}

  std::int64_t ReadAt(std::int64_t AOffset, std::byte* ABuffer, std::size_t ACount) override {
    DWORD error = 0;
    std::int64_t got = ReadHandleAt(FHandle.Get(), AOffset, ABuffer, ACount, error);
    // An image on a volume whose sectors are larger than a disc's refuses
    // 2048-byte unbuffered reads; it is read plainly from then on.
    if (got < 0 && error == ERROR_INVALID_PARAMETER && !FPlain && ReopenPlain())
      got = ReadHandleAt(FHandle.Get(), AOffset, ABuffer, ACount, error);
    if (got < 0) FLastError = ReadErrorOfWinError(error);
    return got;
  }
  ReadError LastError() const override { return FLastError; }
  std::optional<FileId> Id() const override { return FileIdOfHandle(FHandle.Get()); }
  std::optional<std::int64_t> Length() const override {
    if (IsDevice()) {
      GET_LENGTH_INFORMATION info{};
      DWORD got = 0;
      if (!::DeviceIoControl(FHandle.Get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &info,
                             sizeof info, &got, nullptr))
        return std::nullopt;
      return info.Length.QuadPart;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(FHandle.Get(), &size)) return std::nullopt;
    return size.QuadPart;
  }
  bool IsDevice() const override { return IsDevicePath(FPath); }
  bool ReadsThroughCache() const override { return FPlain; }

 private:
  bool ReopenPlain() {
    if (IsDevice()) return false;  // a drive stays unbuffered
    THandle plain = OpenForReading(FPath, FILE_FLAG_RANDOM_ACCESS);
    if (!plain.IsOpen()) return false;
    FHandle = std::move(plain);
    FPlain = true;
    return true;
  }

  THandle FHandle;
  std::filesystem::path FPath;
  bool FPlain = false;
  ReadError FLastError = ReadError::Medium;
};

}  // namespace

std::unique_ptr<IReadAtSource> OpenReadAtSource(const std::filesystem::path& ADeviceOrImage,
                                                std::string& AWhyNot) {
  THandle handle = OpenForReading(ADeviceOrImage, FILE_FLAG_NO_BUFFERING);
  if (!handle.IsOpen()) {
    AWhyNot = "cannot open " + Utf8FromWide(ADeviceOrImage.native()) + ": " +
              SystemErrorText(::GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsDiskObject(handle.Get()) || (!IsDevicePath(ADeviceOrImage) &&
                                      (!::GetFileInformationByHandle(handle.Get(), &info) ||
                                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0))) {
    AWhyNot = Utf8FromWide(ADeviceOrImage.native()) + " is neither a drive nor a file";
    return nullptr;
  }
  return std::make_unique<THandleSource>(std::move(handle), ADeviceOrImage);
}

std::uint32_t LastSessionStart(const std::filesystem::path& ADeviceOrImage) {
  const THandle drive = OpenForReading(ADeviceOrImage, 0);
  if (!drive.IsOpen()) return 0;
  CDROM_READ_TOC_EX request{};
  request.Format = CDROM_READ_TOC_EX_FORMAT_SESSION;
  request.Msf = 0;  // addresses as sector numbers
  CDROM_TOC_SESSION_DATA sessions{};
  DWORD got = 0;
  if (!::DeviceIoControl(drive.Get(), IOCTL_CDROM_READ_TOC_EX, &request, sizeof request, &sessions,
                         sizeof sessions, &got, nullptr) ||
      got < sizeof sessions || sessions.LastCompleteSession <= sessions.FirstCompleteSession)
    return 0;
  const UCHAR* address = sessions.TrackData[0].Address;  // big-endian
  return static_cast<std::uint32_t>(address[0]) << 24 |
         static_cast<std::uint32_t>(address[1]) << 16 |
         static_cast<std::uint32_t>(address[2]) << 8 | address[3];
}

}  // namespace platform
