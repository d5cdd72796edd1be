#include "platform/CommandLine.h"

namespace platform {

// Linux hands main() the bytes as typed, UTF-8 in a UTF-8 locale.
std::vector<std::string> CommandLineArguments(int AArgc, char** AArgv) {
  if (AArgc < 1) return {};
  return {AArgv + 1, AArgv + AArgc};
}

void UseUtf8Console() {}

}  // namespace platform
