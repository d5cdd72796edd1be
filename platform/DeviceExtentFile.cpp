// A disc's file read at its extents from the device or image, through the
// system's read-at source.

#include "platform/DeviceExtentFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {

constexpr auto kSector = static_cast<std::int64_t>(SectorSize);

}  // namespace

std::unique_ptr<IUnbufferedFile> OpenExtents(const std::filesystem::path& ADeviceOrImage,
                                             IsoFileExtents AExtents, std::string& AWhyNot) {
  auto source = OpenReadAtSource(ADeviceOrImage, AWhyNot);
  if (!source) return nullptr;
  return std::make_unique<DeviceExtentFile>(std::move(source), std::move(AExtents));
}

DeviceExtentFile::DeviceExtentFile(std::unique_ptr<IReadAtSource> ASource, IsoFileExtents AExtents)
    : FSource(std::move(ASource)), FExtents(std::move(AExtents)) {}

bool DeviceExtentFile::Seek(std::int64_t position) {
  if (position < 0) return false;
  FPosition = position;
  return true;
}

std::int64_t DeviceExtentFile::Read(std::byte* buffer, std::size_t count) {
  count = std::min(count, SectorSize);
  std::size_t done = 0;
  std::int64_t pos = FPosition;
  // A read that starts on a sector is one read of that sector; only a
  // position inside a sector needs a second one for the rest of the count.
  while (done < count && pos < FExtents.size) {
    const auto got = ReadWithinSector(pos, buffer + done, count - done);
    if (got < 0) return -1;
    done += static_cast<std::size_t>(got);
    pos += got;
  }
  FPosition = pos;
  return static_cast<std::int64_t>(done);
}

const DiscExtent* DeviceExtentFile::ExtentAt(std::int64_t position, std::int64_t& fileStart) const {
  fileStart = 0;
  for (const auto& e : FExtents.extents) {
    if (position < fileStart + e.length) return &e;
    fileStart += e.length;
  }
  return nullptr;
}

std::int64_t DeviceExtentFile::ContiguousFrom(std::int64_t position) const {
  std::int64_t fileStart = 0;
  const DiscExtent* extent = ExtentAt(position, fileStart);
  return extent ? extent->length - (position - fileStart) : 0;
}

std::optional<FileId> DeviceExtentFile::Id() const { return FSource->Id(); }

// One request within the extent at the position; a run never crosses into
// the next extent, which may lie anywhere on the disc.
std::int64_t DeviceExtentFile::ReadRun(std::byte* buffer, std::size_t count) {
  std::int64_t fileStart = 0;
  const DiscExtent* extent = ExtentAt(FPosition, fileStart);
  if (!extent) return 0;
  const std::int64_t device = extent->offset + (FPosition - fileStart);
  if (device % kSector != 0) return Read(buffer, count);
  const std::int64_t wanted =
      std::min<std::int64_t>(static_cast<std::int64_t>(std::min(count, RunSize)),
                             extent->length - (FPosition - fileStart));
  const auto request = static_cast<std::size_t>((wanted + kSector - 1) / kSector * kSector);
  const std::int64_t got = FSource->ReadAt(device, buffer, request);
  if (got < 0) {
    FLastError = FSource->LastError();
    return -1;
  }
  const std::int64_t kept = got >= wanted ? wanted : got - got % kSector;
  if (kept <= 0) {
    FLastError = ReadError::Medium;
    return -1;
  }
  FPosition += kept;
  return kept;
}

std::int64_t DeviceExtentFile::ReadWithinSector(std::int64_t position, std::byte* out,
                                                std::size_t count) {
  std::int64_t fileStart = 0;
  const DiscExtent* extent = ExtentAt(position, fileStart);
  if (!extent) return -1;
  const std::int64_t device = extent->offset + (position - fileStart);
  const std::int64_t sectorStart = device - device % kSector;
  const auto within = static_cast<std::size_t>(device - sectorStart);
  const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(
      {static_cast<std::int64_t>(count), kSector - static_cast<std::int64_t>(within),
       extent->length - (position - fileStart)}));
  // The caller's buffer is aligned and a whole sector long; it takes the
  // sector directly when the read starts at its beginning.
  const bool direct = within == 0 && count == SectorSize;
  std::byte* target = direct ? out : FSector.bytes;
  const std::int64_t got = FSource->ReadAt(sectorStart, target, SectorSize);
  if (got < 0 || static_cast<std::size_t>(got) < within + wanted) {
    FLastError = got < 0 ? FSource->LastError() : ReadError::Medium;
    return -1;
  }
  if (direct)
    std::memset(out + wanted, 0, SectorSize - wanted);  // only the file's bytes stay
  else
    std::memcpy(out, FSector.bytes + within, wanted);
  return static_cast<std::int64_t>(wanted);
}

std::unique_ptr<IUnbufferedFile> OpenOnDevice(const std::filesystem::path& deviceOrImage,
                                              const std::string& pathOnDisc, std::string& whyNot) {
  auto extents = FindIsoFileExtents(deviceOrImage, pathOnDisc, IsoNaming{}, whyNot);
  if (!extents) return nullptr;
  return OpenExtents(deviceOrImage, std::move(*extents), whyNot);
}

}  // namespace platform
