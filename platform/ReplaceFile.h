#pragma once
// Writing a small file whole or not at all: the bytes go to "<name>.new",
// which is then renamed over the file, so that a reader, or a crash, never
// meets half a file. The map files and the damage records are written so.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The temporary file ReplaceFile writes first: APath with ".new" appended.
std::filesystem::path ReplacementOf(const std::filesystem::path& APath);

// Writes ABytes as APath through ReplacementOf(APath); false, the system's
// reason in AError, when it cannot, and the temporary file is gone again. A
// leftover temporary file of an interrupted run is removed first, so that a
// link by that name is replaced, never written through.
bool ReplaceFile(const std::filesystem::path& APath, std::string_view ABytes, std::string& AError);

}  // namespace platform
