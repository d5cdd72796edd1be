/*
 * Helpers the Windows platform files share: UTF-8 and UTF-16 conversion through the path
 * conversions, extended-length paths, system error texts, a read error's cause, file identity,
 * locale names and positioned reads. Each function stands alone: none keeps state and none needs
 * another to be called first.
 */
#include "platform/Win32_win.h"

#include <algorithm>
#include <limits>

#include "platform/PathText.h"

namespace platform {

std::wstring WideFromUtf8(std::string_view AText) { return PathFromUtf8(AText).native(); }

std::string Utf8FromWide(std::wstring_view AText) {
  return Utf8FromPath(std::filesystem::path(std::wstring(AText)));
}

// For example, "C:/a/b" becomes "\\?\C:\a\b" and "\\srv\share\x" becomes "\\?\UNC\srv\share\x".
// Forward slashes are replaced because the extended form takes names exactly as written.
std::wstring ExtendedPath(const std::filesystem::path& APath) {
  const std::wstring& text = APath.native();
  if (text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0) return text;
  std::error_code ec;
  std::wstring full = std::filesystem::absolute(APath, ec).native();
  if (ec) full = text;
  std::replace(full.begin(), full.end(), L'/', L'\\');
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
  return full;  // a relative name that could not be made absolute
}

// The system allocates the buffer and LocalFree releases it. The trailing CR, LF and blanks are
// trimmed, and a code with no message gives "error <code>".
std::string SystemErrorText(DWORD ACode) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ACode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) text = Utf8FromWide(std::wstring_view(buffer, length));
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(ACode);
  return text;
}

ReadError ReadErrorOfWinError(DWORD ACode) {
  switch (ACode) {
    case ERROR_NOT_READY:             // no disc in the drive
    case ERROR_DEVICE_NOT_CONNECTED:  // the drive unplugged
    case ERROR_DEV_NOT_EXIST:
    case ERROR_INVALID_HANDLE:  // the volume dismounted under the handle
    case ERROR_MEDIA_CHANGED:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_INVALID:  // the volume is gone
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NETPATH:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_VC_DISCONNECTED:
      return ReadError::Gone;
    default:  // ERROR_CRC, ERROR_SECTOR_NOT_FOUND, ERROR_IO_DEVICE, ...
      return ReadError::Medium;
  }
}

std::optional<FileId> FileIdOfHandle(HANDLE AHandle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(AHandle, &info)) return std::nullopt;
  // The 64-bit index is built from the high word shifted left 32, OR the low word.
  return FileId{info.dwVolumeSerialNumber,
                static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

std::wstring WindowsLocaleName(const std::string& APosixName) {
  // For example, "sr_RS@latin" becomes "sr-RS". The encoding and modifier are dropped before the
  // underscore is replaced.
  std::string name = APosixName.substr(0, APosixName.find_first_of(".@"));
  std::replace(name.begin(), name.end(), '_', '-');
  if (name == "C" || name == "POSIX") return LOCALE_NAME_INVARIANT;
  return WideFromUtf8(name);
}

std::int64_t ReadHandleAt(HANDLE AHandle, std::int64_t AOffset, void* ABuffer, std::size_t ACount,
                          DWORD& AError) {
  // The OVERLAPPED carries the 64-bit offset split into halves, so the read happens at that
  // position.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(AOffset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(AOffset) >> 32);
  // Requests are capped at 2^31 bytes (0x80000000). A caller asking for more gets a short count
  // and must read again.
  const auto count =
      static_cast<DWORD>(std::min<std::size_t>(ACount, std::numeric_limits<DWORD>::max() / 2 + 1));
  DWORD got = 0;
  if (::ReadFile(AHandle, ABuffer, count, &got, &at)) return got;
  AError = ::GetLastError();
  // End of file counts as 0 bytes read, not as failure, though AError is still set.
  return AError == ERROR_HANDLE_EOF ? 0 : -1;
}

}  // namespace platform
