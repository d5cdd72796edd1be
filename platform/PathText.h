#pragma once
// The one pair of conversions between the core's UTF-8 text and paths. A path
// holds the system's native form: bytes on Linux (kept as they are, whatever
// their encoding), UTF-16 on Windows, where std::filesystem::path's own
// conversions from and to std::string use the ANSI code page on one side and
// UTF-8 on the other. Every place where a path meets a std::string goes
// through these two.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The path named by UTF-8 text (on Linux, the bytes as they are).
std::filesystem::path PathFromUtf8(std::string_view AText);

// A path as UTF-8 text (on Linux, the bytes as they are; on Windows an
// unpaired surrogate becomes U+FFFD).
std::string Utf8FromPath(const std::filesystem::path& APath);

}  // namespace platform
