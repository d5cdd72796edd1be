// The device behind a mounted iso9660 disc, found in the kernel's mount
// table, for reading the disc's files at their extents.

#include "platform/DeviceExtentFile_linux.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/DeviceExtentFile.h"
#include "platform/MountTable.h"

namespace platform {

std::unique_ptr<IUnbufferedFile> OpenThroughDevice(const std::filesystem::path& mountedFile,
                                                   std::string& whyNot,
                                                   const std::filesystem::path& mountInfo) {
  std::error_code ec;
  // Resolving links gives the real path, which is matched against mount points and made relative
  // to one; a missing file fails here.
  const auto file = std::filesystem::canonical(mountedFile, ec);
  if (ec) {
    whyNot = "cannot resolve " + mountedFile.string() + ": " + ec.message();
    return nullptr;
  }
  const auto mount = MountHolding(ReadMountTable(mountInfo), file);
  if (!mount) {
    whyNot = "no mount holds " + file.string();
    return nullptr;
  }
  if (mount->fsType != "iso9660") {
    whyNot = file.string() + " is on a " + mount->fsType + " mount, not iso9660";
    return nullptr;
  }
  // The mount's source must be the very block device the kernel mounted (same major:minor), so the
  // extents are read from what the mount shows.
  struct stat device {};
  if (::stat(mount->source.c_str(), &device) != 0 || !S_ISBLK(device.st_mode) ||
      device.st_rdev != makedev(mount->major, mount->minor)) {
    whyNot = "the mount's source " + mount->source + " is not its block device " +
             std::to_string(mount->major) + ":" + std::to_string(mount->minor);
    return nullptr;
  }
  struct stat mounted {};
  if (::stat(file.c_str(), &mounted) != 0 || !S_ISREG(mounted.st_mode)) {
    whyNot = file.string() + " is not a regular file";
    return nullptr;
  }
  // Example: mount point /media/cd with root "/" turns /media/cd/dir/a.txt into /dir/a.txt; a
  // mount rooted at /sub gives /sub/dir/a.txt.
  const auto pathOnDisc = std::filesystem::path(mount->root.empty() ? "/" : mount->root) /
                          file.lexically_relative(mount->mountPoint);
  auto extents = FindMountedIsoFile(mount->source, pathOnDisc, mount->superOptions, whyNot);
  if (!extents) return nullptr;
  // Equal sizes are the check that the directory entry found is the mounted file and not another
  // one the naming options map to that path.
  if (extents->size != static_cast<std::int64_t>(mounted.st_size)) {
    whyNot = "the disc's directory gives " + std::to_string(extents->size) + " bytes for " +
             pathOnDisc.string() + ", the mounted file has " + std::to_string(mounted.st_size);
    return nullptr;
  }
  return OpenExtents(mount->source, std::move(*extents), whyNot);
}

}  // namespace platform
