#include "platform/DriveSpeed.h"

// windows.h first: the device headers need its types.
#include <windows.h>

#include <ntddcdrm.h>
#include <winioctl.h>

#include <cctype>

#include "platform/Win32_win.h"

namespace platform {

namespace {

// The drive takes its speed in kilobytes a second: 176 is a CD's 1x, and
// 0xFFFF asks for the fastest it can.
constexpr USHORT kSingleSpeedKb = 176;
constexpr USHORT kFastestKb = 0xFFFF;

class TCdromSpeed final : public IDriveSpeed {
 public:
  explicit TCdromSpeed(THandle AHandle) : FHandle(std::move(AHandle)) {}

  bool SetReadSpeed(int ASpeed, std::string& AError) override {
    CDROM_SET_SPEED request{};
    request.RequestType = CdromSetSpeed;
    request.ReadSpeed = ASpeed <= kMaximumSpeed || ASpeed >= kFastestKb / kSingleSpeedKb
                            ? kFastestKb
                            : static_cast<USHORT>(ASpeed * kSingleSpeedKb);
    request.WriteSpeed = kFastestKb;
    request.RotationControl = CdromDefaultRotation;
    DWORD returned = 0;
    if (::DeviceIoControl(FHandle.Get(), IOCTL_CDROM_SET_SPEED, &request, sizeof request, nullptr,
                          0, &returned, nullptr))
      return true;
    AError = SystemErrorText(::GetLastError());
    return false;
  }

 private:
  THandle FHandle;
};

}  // namespace

std::unique_ptr<IDriveSpeed> OpenDriveSpeed(const std::string& ADrive, std::string& AError) {
  // A drive designator ("D:", "D:\"): the drive's device is \\.\D:.
  if (ADrive.size() < 2 || !std::isalpha(static_cast<unsigned char>(ADrive[0])) ||
      ADrive[1] != ':') {
    AError = "no drive device for \"" + ADrive + "\"";
    return nullptr;
  }
  const std::wstring device = std::wstring(L"\\\\.\\") + static_cast<wchar_t>(ADrive[0]) + L":";
  THandle handle(::CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  if (!handle.IsOpen()) {
    AError = "cannot open " + ADrive.substr(0, 2) + ": " + SystemErrorText(::GetLastError());
    return nullptr;
  }
  return std::make_unique<TCdromSpeed>(std::move(handle));
}

}  // namespace platform
