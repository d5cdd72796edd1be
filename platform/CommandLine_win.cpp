#include "platform/CommandLine.h"

#include "platform/Win32_win.h"
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>
#include <stdexcept>

namespace platform {

// The ANSI argv is ignored: the wide command line holds every name as typed.
std::vector<std::string> CommandLineArguments(int /*AArgc*/, char** /*AArgv*/) {
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(
      ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
  if (!wide) throw std::runtime_error("the command line cannot be read");
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide.get()[i]));
  return arguments;
}

void UseUtf8Console() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
}

}  // namespace platform
