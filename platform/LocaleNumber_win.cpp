/*
 * Looks up a locale's decimal separator as UTF-8 text, returning "." when the system gives none.
 */
#include "platform/LocaleNumber.h"
#include "platform/Win32_win.h"

namespace platform {

std::string DecimalSeparator(const std::string& ALocaleName) {
  const std::wstring name = WindowsLocaleName(ALocaleName);
  wchar_t separator[8] = {};
  // A result of 1 counts only the terminator, so an empty separator also gives ".".
  if (::GetLocaleInfoEx(name.empty() ? LOCALE_NAME_USER_DEFAULT : name.c_str(), LOCALE_SDECIMAL,
                        separator, 8) <= 1)
    return ".";
  return Utf8FromWide(separator);
}

}  // namespace platform
