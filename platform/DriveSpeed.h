#pragma once
// API: IDriveSpeed asks an optical drive to read at a chosen speed, and at
// kMaximumSpeed again afterwards; OpenDriveSpeed finds the drive behind a
// device node or a mounted disc. The retry of damaged files uses it: many
// drives read a marginal sector at a lower speed.

#include <memory>
#include <string>

namespace platform {

// The fastest the drive can read: what a drive does by default, so it is also
// how a speed request is undone.
inline constexpr int kMaximumSpeed = 0;

class IDriveSpeed {
 public:
  virtual ~IDriveSpeed() = default;
  // Asks for ASpeed, in multiples of the medium's single speed ("4" is 4x),
  // or kMaximumSpeed. False, and the system's reason in AError, when the
  // drive refuses; it then reads at its own speed.
  virtual bool SetReadSpeed(int ASpeed, std::string& AError) = 0;
};

// The drive of ADrive: a device node ("/dev/sr0"), or a drive designator (the
// mount point of a disc), whose device the mount table names. nullptr, and
// AError, when no drive device can be opened for it (a disc image, a folder).
std::unique_ptr<IDriveSpeed> OpenDriveSpeed(const std::string& ADrive, std::string& AError);

}  // namespace platform
