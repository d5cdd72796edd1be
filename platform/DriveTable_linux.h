#pragma once
// Where the Linux drive table takes its facts from: the kernel's tables below
// a root folder, the file systems' own statistics and the device manager's
// properties. Every member has a default that reads the running system;
// tests replace them to build the table from a recorded system.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/DriveTable.h"

namespace platform {

// What a mounted file system tells about itself (statvfs on Linux).
struct FileSystemStats {
  std::uint32_t maximumComponentLength = 0;
  std::uint32_t flags = 0;
  std::uint64_t freeBytes = 0;
  std::uint64_t totalBytes = 0;
};

struct DriveTableSources {
  // The folder that stands for "/" when reading the kernel's tables:
  // <root>/proc/self/mountinfo, <root>/sys/..., <root>/dev/disk/by-label/...
  std::filesystem::path systemRoot = "/";
  // Asks the file system mounted at a designator (given as the designator
  // itself, not below systemRoot). nullopt when it does not answer.
  std::function<std::optional<FileSystemStats>(const std::filesystem::path&)> fileSystemStats;
  // The device manager's properties of a block device by its kernel name
  // ("sr0"): ID_CDROM, ID_FS_LABEL_ENC, ID_FS_UUID, ID_FS_TYPE. Empty when it
  // knows nothing (no udev database, as in containers and CI).
  std::function<std::map<std::string, std::string>(const std::string& kernelName)> deviceProperties;
};

std::unique_ptr<IDriveTable> MakeDriveTable(DriveTableSources sources = {});

}  // namespace platform
