#pragma once
// A file of a mounted iso9660 disc read from the device the kernel mounted
// it from (Linux's iso9660 driver refuses O_DIRECT).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/UnbufferedFile.h"

namespace platform {

// Opens a file of a mounted iso9660 disc through the device it is mounted
// from. nullptr and a reason when the file is not on an iso9660 mount of a
// block device, the mount's options change names or sessions in ways not
// followed here, the file cannot be matched with certainty in the disc's
// directory (its size there must equal the mounted file's), or the device
// cannot be opened for reading. AMountInfo stands for the kernel's mount table.
std::unique_ptr<IUnbufferedFile> OpenThroughDevice(
    const std::filesystem::path& AMountedFile, std::string& AWhyNot,
    const std::filesystem::path& AMountInfo = "/proc/self/mountinfo");

}  // namespace platform
