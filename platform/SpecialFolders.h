#pragma once
// The platform's special folders, asked for by the shell identifiers (CSIDL
// numbers) that the special-folder table stores: on Windows the shell's own
// folders; on Linux each identifier maps to the nearest XDG location, and
// identifiers with no counterpart give "". Every user of these folders asks
// here, so that they all agree on where the files are.

#include <cstdint>
#include <string>

namespace platform {

class ISpecialFolders {
 public:
  virtual ~ISpecialFolders() = default;
  // The folder's path, without a trailing delimiter; "" when it has none here.
  virtual std::string FolderPath(std::uint16_t csidl) const = 0;
};

// Asks the system at each call (on Linux: HOME, XDG_* and user-dirs.dirs).
const ISpecialFolders& SystemSpecialFolders();

}  // namespace platform
