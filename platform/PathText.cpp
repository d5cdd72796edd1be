#include "platform/PathText.h"

#include <type_traits>

#include "platform/Unicode.h"

namespace platform {

namespace {

// Whether paths hold UTF-16 (Windows) rather than bytes.
constexpr bool kWidePaths = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

}  // namespace

// The standard's own conversions throw on malformed text; these replace a
// malformed sequence with U+FFFD instead, so that any text names some path.
std::filesystem::path PathFromUtf8(std::string_view AText) {
  if constexpr (kWidePaths) {
    std::wstring wide;
    wide.reserve(AText.size());
    for (const char32_t code : Utf8ToUtf32(AText)) {
      if (code < 0x10000) {
        wide.push_back(static_cast<wchar_t>(code));
      } else {
        wide.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
        wide.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      }
    }
    return std::filesystem::path(std::move(wide));
  } else {
    return std::filesystem::path(std::string(AText));
  }
}

std::string Utf8FromPath(const std::filesystem::path& APath) {
  if constexpr (kWidePaths) {
    const auto& wide = APath.native();
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
      const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(wide[i]));
      char32_t code = unit;
      if (unit >= 0xD800 && unit < 0xE000) {
        const char32_t next =
            i + 1 < wide.size() ? static_cast<std::uint16_t>(wide[i + 1]) : char32_t{0};
        if (unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
          code = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
          ++i;
        } else {
          code = 0xFFFD;  // an unpaired surrogate
        }
      }
      AppendUtf8(text, code);
    }
    return text;
  } else {
    return APath.string();  // the native bytes
  }
}

}  // namespace platform
