#include <cstdlib>

#include "RunProcess.h"

namespace testsupport {

std::filesystem::path BinDir() {
  // The build's own folder when the variable is missing: gtest_discover_tests
  // splits a two-variable ENVIRONMENT list, so CTest may not pass it on.
  const char* dir = std::getenv("VELMORA_BIN_DIR");
  return dir ? dir : VELMORA_DEFAULT_BIN_DIR;
}

}  // namespace testsupport
