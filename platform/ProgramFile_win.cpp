// A program for this system here is a PE executable (not a library) for the
// machine of the running program.

#include <fstream>

#include "platform/PathText.h"
#include "platform/ProgramFile.h"
#include "platform/Win32_win.h"

namespace platform {

namespace {

// The PE file header of the file: machine and characteristics. False when
// the file is no PE file.
bool ReadFileHeader(std::ifstream& AFile, IMAGE_FILE_HEADER& AHeader) {
  IMAGE_DOS_HEADER dos{};
  if (!AFile.read(reinterpret_cast<char*>(&dos), sizeof dos) ||
      dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0)
    return false;
  DWORD signature = 0;
  AFile.seekg(dos.e_lfanew);
  return AFile.read(reinterpret_cast<char*>(&signature), sizeof signature) &&
         signature == IMAGE_NT_SIGNATURE &&
         AFile.read(reinterpret_cast<char*>(&AHeader), sizeof AHeader);
}

}  // namespace

std::optional<std::string> WhyNotAProgram(const std::string& APath) {
  std::ifstream file(PathFromUtf8(APath), std::ios::binary);
  if (!file) return "The file can't be read: " + SystemErrorText(::GetLastError());
  IMAGE_FILE_HEADER header{};
  const std::string notAProgram = "The file is not a program for this system";
  if (!ReadFileHeader(file, header)) return notAProgram;
  // The running launcher is the measure of "this system".
  const auto* self = reinterpret_cast<const unsigned char*>(::GetModuleHandleW(nullptr));
  const auto* selfDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(self);
  const auto* selfNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(self + selfDos->e_lfanew);
  if (header.Machine != selfNt->FileHeader.Machine ||
      (header.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) == 0 ||
      (header.Characteristics & IMAGE_FILE_DLL) != 0)
    return notAProgram;
  return std::nullopt;
}

}  // namespace platform
