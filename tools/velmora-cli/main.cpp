// velmora-cli: Velmora Free's command-line tool for users, installers and
// scripts. See the README for its commands.

#include <cstdio>
#include <iostream>
#include <map>

#include "Command.h"
#include "engine/BadFileRestorator.h"
#include "platform/CommandLine.h"
#include "support/uFunctions.h"

namespace cli {

namespace {
// A function-local static exists before the first registration from any file's static initializer;
// a namespace-scope map could be used before it was constructed.
std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

void PrintUsage(std::ostream& out) {
  out << "usage: velmora-cli COMMAND [ARGUMENTS]\n";
  // The map is ordered, so commands are listed alphabetically.
  for (const auto& [name, command] : Commands()) out << command.usage << '\n';
}
}  // namespace

CommandRegistration::CommandRegistration(Command command) {
  auto name = command.name;
  // The name is copied before the command is moved. emplace keeps the first command registered
  // under a name.
  Commands().emplace(std::move(name), std::move(command));
}

int Fail(const std::string& message) {
  std::cerr << "velmora-cli: " << message << '\n';
  return 1;
}

}  // namespace cli

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  InitProductDataFolder();
  std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  // With no arguments the usage goes to stderr and the exit code is 1; an explicit help prints to
  // stdout and exits 0.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    cli::PrintUsage(args.empty() ? std::cerr : std::cout);
    return args.empty() ? 1 : 0;
  }
  const auto it = cli::Commands().find(args[0]);
  if (it == cli::Commands().end()) {
    cli::PrintUsage(std::cerr);
    return cli::Fail("unknown command \"" + args[0] + "\"");
  }
  // The command receives only the arguments after its name.
  args.erase(args.begin());
  try {
    return it->second.run(args);
  } catch (const std::exception& e) {
    return cli::Fail(FailureText(e));  // with the system's reason where known
  }
}
