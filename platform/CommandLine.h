#pragma once
// A program's command line and console as UTF-8 text, on every system.

#include <string>
#include <vector>

namespace platform {

// The program's arguments after its own name, in UTF-8. On Windows they are
// read from the wide command line: the argv given to main() is in the ANSI
// code page, where a name such as "ディスク.txt" arrives as "????.txt".
std::vector<std::string> CommandLineArguments(int AArgc, char** AArgv);

// Makes the console show the UTF-8 text the program writes (Windows' console
// reads the OEM code page unless told); nothing to do elsewhere.
void UseUtf8Console();

}  // namespace platform
