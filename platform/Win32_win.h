#pragma once
// What the Windows files of the platform layer share: the owner of a handle,
// text between UTF-8 and the system's UTF-16, extended-length paths, the
// system's error texts, and what a failed read's error code means for a copy.

#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros
#endif
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UnbufferedFile.h"

namespace platform {

// The one owner of an open handle: closes it when it goes, moves but never
// copies (the Windows twin of FileDescriptor).
class THandle {
 public:
  THandle() = default;
  explicit THandle(HANDLE AHandle) : FHandle(AHandle) {}
  ~THandle() { Reset(); }
  THandle(THandle&& AOther) noexcept : FHandle(AOther.Release()) {}
  THandle& operator=(THandle&& AOther) noexcept {
    if (this != &AOther) Reset(AOther.Release());
    return *this;
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;

  HANDLE Get() const { return FHandle; }
  bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
  HANDLE Release() {
    const HANDLE handle = FHandle;
    FHandle = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset(HANDLE AHandle = INVALID_HANDLE_VALUE) {
    if (IsOpen()) ::CloseHandle(FHandle);
    FHandle = AHandle;
  }

 private:
  HANDLE FHandle = INVALID_HANDLE_VALUE;
};

// UTF-8 and UTF-16 through the one pair of path conversions (PathText.h).
std::wstring WideFromUtf8(std::string_view AText);
std::string Utf8FromWide(std::wstring_view AText);

// The path made absolute, in the extended form ("\\?\C:\...",
// "\\?\UNC\server\share\...") that lifts the limit of MAX_PATH characters
// and takes names as they are (trailing dots and blanks included). Device
// paths ("\\.\D:") and paths already extended stay as they are.
std::wstring ExtendedPath(const std::filesystem::path& APath);

// The system's message for an error code, in UTF-8, without the line end.
std::string SystemErrorText(DWORD ACode);

// Why a read failed, from its error code: the medium, the drive or the
// network share gone (ERROR_NOT_READY, ERROR_DEVICE_NOT_CONNECTED,
// ERROR_INVALID_HANDLE, ...); anything else, ERROR_CRC and
// ERROR_SECTOR_NOT_FOUND among them, is a medium error worth another try.
ReadError ReadErrorOfWinError(DWORD ACode);

// The identity of an open file: its volume's serial number and its file index.
std::optional<FileId> FileIdOfHandle(HANDLE AHandle);

// A POSIX locale name ("de_DE.UTF-8", "sr_RS@latin", "pt-BR") as a Windows
// locale name ("de-DE"); the user's default locale (nullptr in the calls)
// for the empty name.
std::wstring WindowsLocaleName(const std::string& APosixName);

// Reads up to ACount bytes at AOffset of a handle opened for synchronous
// I/O; the bytes read, or -1 with the error code in AError.
std::int64_t ReadHandleAt(HANDLE AHandle, std::int64_t AOffset, void* ABuffer, std::size_t ACount,
                          DWORD& AError);

}  // namespace platform
