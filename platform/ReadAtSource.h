#pragma once
// Whole sectors read at any offset of a disc's device or of an image file,
// past the system's cache where it allows, so that every read reaches the
// drive: what the ISO 9660 directory reader and a file read at its extents
// on the disc need of the system.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/UnbufferedFile.h"

namespace platform {

class IReadAtSource {
 public:
  virtual ~IReadAtSource() = default;
  // Reads up to ACount bytes (whole sectors) at AOffset (a multiple of
  // SectorSize) into ABuffer, aligned as AlignedRun is. Returns the bytes
  // read, fewer at the end of the device or image; -1 on failure, and
  // LastError() then says why.
  virtual std::int64_t ReadAt(std::int64_t AOffset, std::byte* ABuffer, std::size_t ACount) = 0;
  virtual ReadError LastError() const = 0;
  // The device or image the sectors come from.
  virtual std::optional<FileId> Id() const = 0;
  // The bytes of the device or file now; nullopt when the system cannot tell.
  virtual std::optional<std::int64_t> Length() const { return std::nullopt; }
  // A drive or disc rather than a file: the system cuts a disc's length
  // after a medium error near its end, so a short read there is a medium
  // error, where a file that got shorter has shrunk.
  virtual bool IsDevice() const { return true; }
  // Whether the reads go through the system's cache (a file system that
  // refuses unbuffered reads).
  virtual bool ReadsThroughCache() const { return false; }
};

// Opens a disc's device ("/dev/sr0"; "\\.\D:" on Windows) or an image file
// for unbuffered sector reads. An image on a file system that refuses
// unbuffered reads is read plainly: its sectors are not a drive's, and the
// cache cannot hide a fault there. nullptr and the reason when it cannot be
// opened.
std::unique_ptr<IReadAtSource> OpenReadAtSource(const std::filesystem::path& ADeviceOrImage,
                                                std::string& AWhyNot);

// The first sector of the last session of a multi-session disc in the drive,
// which is the session the system mounts; 0 for images, single-session discs
// and devices that do not tell.
std::uint32_t LastSessionStart(const std::filesystem::path& ADeviceOrImage);

}  // namespace platform
