// Prints the arguments the platform layer reads from its command line, one a
// line, for the command-line tests.

#include <cstdio>
#include <string>

#include "platform/CommandLine.h"

int main(int argc, char** argv) {
  for (const std::string& argument : platform::CommandLineArguments(argc, argv)) {
    std::fwrite(argument.data(), 1, argument.size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}
