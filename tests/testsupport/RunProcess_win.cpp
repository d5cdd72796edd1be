// RunProcess on Windows: CreateProcessW with the arguments quoted as
// CommandLineToArgvW reads them, and both output pipes drained by threads.

#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <thread>

#include "RunProcess.h"
#include "platform/Win32_win.h"

namespace testsupport {

namespace {

using platform::THandle;

// One argument quoted for the command line: backslashes are literal except
// before a quote, where each is doubled, as the system's parser expects.
std::wstring QuotedArgument(const std::wstring& AArgument) {
  // An argument with no space, tab, newline, vertical tab or quote passes unchanged. An empty
  // argument still gets quoted, or it would vanish and shift every later argument.
  if (!AArgument.empty() && AArgument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return AArgument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  // Backslashes are only counted here, because how many get written depends on the next character.
  // For example, a\"b becomes "a\\\"b": the one backslash is doubled, then one more is added to
  // escape the quote.
  for (const wchar_t c : AArgument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L'"';
}

// The caller's environment with AEnv's variables set; names compare without
// regard to case, as the system compares them.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& AEnv) {
  // Both maps are keyed by the upper-cased name, so Path and PATH count as one variable. merged
  // holds the value, and names holds the spelling seen last.
  std::map<std::wstring, std::wstring> merged;
  const auto upper = [](std::wstring AName) {
    for (wchar_t& c : AName) c = static_cast<wchar_t>(::towupper(c));
    return AName;
  };
  std::map<std::wstring, std::wstring> names;  // upper-case name -> name
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = strings; *e; e += std::wcslen(e) + 1) {
      const std::wstring entry(e);
      const std::size_t eq = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
      if (eq == std::wstring::npos) continue;
      const std::wstring name = entry.substr(0, eq);
      names[upper(name)] = name;
      merged[upper(name)] = entry.substr(eq + 1);
    }
    ::FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : AEnv) {
    const std::wstring wideName = platform::WideFromUtf8(name);
    names[upper(wideName)] = wideName;
    merged[upper(wideName)] = platform::WideFromUtf8(value);
  }
  std::wstring block;
  // The map's key order sorts the block by upper-case name. Each entry ends in a NUL, and the
  // extra NUL added below ends the block.
  for (const auto& [key, value] : merged) block += names[key] + L'=' + value + L'\0';
  return block + L'\0';
}

// Appends to AText until ReadFile fails or reads nothing, which happens once every write end of
// the pipe is closed.
void ReadAll(HANDLE AHandle, std::string& AText) {
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(AHandle, buffer, sizeof buffer, &got, nullptr) && got > 0)
    AText.append(buffer, got);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& AArgv,
                         const std::map<std::string, std::string>& AEnv) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!::CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !::CreatePipe(&errRead, &errWrite, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  // From here on, ownership closes all four handles on every return or throw. The read ends are
  // then made non-inheritable, so the child gets only the write ends.
  THandle outReadEnd(outRead), outWriteEnd(outWrite), errReadEnd(errRead), errWriteEnd(errWrite);
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  // Standard input comes from the null device, so a child that reads input sees end of file at
  // once.
  THandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr));

  std::wstring commandLine;
  for (const std::string& argument : AArgv) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += QuotedArgument(platform::WideFromUtf8(argument));
  }
  std::wstring environment = EnvironmentBlock(AEnv);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.Get();
  startup.hStdOutput = outWriteEnd.Get();
  startup.hStdError = errWriteEnd.Get();
  PROCESS_INFORMATION process{};
  // With no application name, the program is the first token of commandLine. TRUE passes the
  // inheritable handles to the child, and the wide block needs CREATE_UNICODE_ENVIRONMENT.
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                                        environment.data(), nullptr, &startup, &process);
  // Only the child writes: the reads below end when it exits.
  outWriteEnd.Reset();
  errWriteEnd.Reset();
  ProcessResult result;
  if (!started) {
    result.exitCode = 127;
    result.err = "cannot start " + AArgv.at(0);
    return result;
  }
  const THandle processHandle(process.hProcess), threadHandle(process.hThread);
  // Standard error drains on its own thread while this thread drains standard output, so a child
  // filling one pipe cannot stall while the other goes unread.
  std::thread errReader([&] { ReadAll(errReadEnd.Get(), result.err); });
  ReadAll(outReadEnd.Get(), result.out);
  errReader.join();
  ::WaitForSingleObject(processHandle.Get(), INFINITE);
  DWORD exitCode = 0;
  ::GetExitCodeProcess(processHandle.Get(), &exitCode);
  result.exitCode = static_cast<int>(exitCode);
  return result;
}

}  // namespace testsupport
