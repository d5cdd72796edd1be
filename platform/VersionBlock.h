#pragma once
// The version block as the program keeps it in memory on every system, so
// that one set of queries (VersionResource.cpp) serves the ELF note of Linux
// and the VERSIONINFO resource of Windows alike:
//   u32  layout (kVersionBlockLayout)
//   u16  file version[4], most significant part first
//   u16  product version[4]
//   u16  translation language, u16 translation code page
//   then NUL-terminated UTF-8 entries "<sub-block path>=<value>",
//   e.g. "StringFileInfo\040904E4\FileVersion=2.0.0.0".
// Numbers are in the host's byte order: the block never leaves the process.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kVersionBlockLayout = 1;
inline constexpr std::size_t kVersionBlockFixedSize = 24;  // layout, two versions, translation

// A block of the fixed numbers (file version, product version, language,
// code page) and the entries, each followed by its NUL.
std::vector<char> MakeVersionBlock(const std::array<std::uint16_t, 10>& AFixed,
                                   std::string_view AEntries);

// The version block of a program file, read by the system's own means;
// empty when the file is missing, unreadable or carries no version
// information.
std::vector<char> LoadVersionBlock(const std::filesystem::path& AFile);

}  // namespace platform
