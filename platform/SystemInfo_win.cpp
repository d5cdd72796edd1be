#include "platform/SystemInfo.h"
#include "platform/Win32_win.h"

namespace platform {

// The product name the system keeps for itself ("Windows 10 Pro").
std::string OsProductName() {
  wchar_t name[256] = {};
  DWORD size = sizeof name;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                     L"ProductName", RRF_RT_REG_SZ, nullptr, name, &size) != ERROR_SUCCESS)
    return std::string();
  return Utf8FromWide(name);
}

}  // namespace platform
