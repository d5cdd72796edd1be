/*
 * Sets an optical drive's read speed through the kernel's cdrom ioctl. OpenDriveSpeed takes a
 * block device node as it is, or else looks the path up in the mount table and uses the source of
 * the mount found there. It opens that node and hands the descriptor to TCdromSpeed, which owns it
 * for its whole life.
 */
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/DriveSpeed.h"
#include "platform/FileDescriptor.h"
#include "platform/MountTable.h"

namespace platform {

namespace {

class TCdromSpeed final : public IDriveSpeed {
 public:
  explicit TCdromSpeed(FileDescriptor AFd) : FFd(std::move(AFd)) {}

  // A negative speed is sent as 0, the fastest; kMaximumSpeed is 0 and so passes through
  // unchanged.
  bool SetReadSpeed(int ASpeed, std::string& AError) override {
    // The kernel's cdrom driver takes the speed in multiples of 1x, 0 for the fastest.
    if (::ioctl(FFd.Get(), CDROM_SELECT_SPEED, ASpeed < 0 ? 0 : ASpeed) == 0) return true;
    AError = std::strerror(errno);
    return false;
  }

 private:
  FileDescriptor FFd;
};

// stat follows symbolic links, so a link such as /dev/cdrom that points at a block node also
// counts.
bool IsBlockDevice(const std::string& APath) {
  struct stat st {};
  return ::stat(APath.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

}  // namespace

std::unique_ptr<IDriveSpeed> OpenDriveSpeed(const std::string& ADrive, std::string& AError) {
  std::string device = ADrive;
  if (!IsBlockDevice(device)) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(ADrive, ec);
    // When absolute() fails, the lookup is skipped and device ends up empty, which fails the check
    // below.
    const auto mount = ec ? std::nullopt : MountHolding(ReadMountTable(), absolute);
    device = mount ? mount->source : std::string();
    if (!IsBlockDevice(device)) {
      AError = "no drive device for \"" + ADrive + "\"";
      return nullptr;
    }
  }
  // O_NONBLOCK: an optical drive opens without a disc or with its tray out.
  FileDescriptor fd(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) {
    AError = "cannot open " + device + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<TCdromSpeed>(std::move(fd));
}

}  // namespace platform
