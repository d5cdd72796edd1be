#include "platform/LocaleDateTime.h"
#include "platform/Win32_win.h"

namespace platform {

namespace {

// The moment in the user's time zone, as the system's calendar writes it.
bool LocalTimeOf(std::time_t AWhen, SYSTEMTIME& ALocal) {
  // FILETIME counts 100 ns steps from 1601; time_t seconds from 1970.
  const auto ticks = (static_cast<std::uint64_t>(AWhen) + 11644473600ull) * 10000000ull;
  FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal{};
  return ::FileTimeToSystemTime(&utc, &universal) &&
         ::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &ALocal);
}

// The short date, a blank and the long time of the named locale; the
// invariant locale's for a name the system does not know.
std::string Format(std::time_t AWhen, const wchar_t* ALocale, bool AFallBack = true) {
  SYSTEMTIME local{};
  if (!LocalTimeOf(AWhen, local)) return std::string();
  wchar_t date[128] = {}, time[128] = {};
  if (::GetDateFormatEx(ALocale, DATE_SHORTDATE, &local, nullptr, date, 128, nullptr) == 0 ||
      ::GetTimeFormatEx(ALocale, 0, &local, nullptr, time, 128) == 0)
    return AFallBack ? Format(AWhen, LOCALE_NAME_INVARIANT, false) : std::string();
  return Utf8FromWide(date) + " " + Utf8FromWide(time);
}

}  // namespace

std::string LocalDateTimeText(std::time_t AWhen) { return Format(AWhen, LOCALE_NAME_USER_DEFAULT); }

std::string LocalDateTimeText(std::time_t AWhen, const std::string& ALocaleName) {
  return Format(AWhen, WindowsLocaleName(ALocaleName).c_str());
}

std::string LocalDateTimeText() { return LocalDateTimeText(std::time(nullptr)); }

}  // namespace platform
