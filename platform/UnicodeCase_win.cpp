// Simple upper-case mapping through the system's invariant case table, the
// one its file systems and registry compare names with.

#include "platform/Unicode.h"
#include "platform/Win32_win.h"

namespace platform {

char32_t SimpleUpperCase(char32_t ACode) {
  if (ACode < 0x80) return (ACode >= 'a' && ACode <= 'z') ? ACode - ('a' - 'A') : ACode;
  if (ACode > 0x10FFFF || (ACode >= 0xD800 && ACode < 0xE000)) return ACode;
  wchar_t units[2];
  int count = 1;
  if (ACode < 0x10000) {
    units[0] = static_cast<wchar_t>(ACode);
  } else {
    units[0] = static_cast<wchar_t>(0xD800 + ((ACode - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((ACode - 0x10000) & 0x3FF));
    count = 2;
  }
  wchar_t upper[2] = {};
  // One code point to one: a mapping that changes the length is no simple one.
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, units, count, upper, 2, nullptr,
                      nullptr, 0) != count)
    return ACode;
  if (count == 1) return (upper[0] >= 0xD800 && upper[0] < 0xE000) ? ACode : upper[0];
  if (upper[0] < 0xD800 || upper[0] >= 0xDC00 || upper[1] < 0xDC00 || upper[1] >= 0xE000)
    return ACode;
  return 0x10000 + ((static_cast<char32_t>(upper[0]) - 0xD800) << 10) +
         (static_cast<char32_t>(upper[1]) - 0xDC00);
}

}  // namespace platform
