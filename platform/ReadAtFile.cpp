#include "platform/ReadAtFile.h"

#include <algorithm>

namespace platform {

namespace {

constexpr auto kSector = static_cast<std::int64_t>(SectorSize);

}  // namespace

TReadAtFile::TReadAtFile(std::unique_ptr<IReadAtSource> ASource, std::int64_t ASize, ReadPath APath)
    : FSource(std::move(ASource)), FSize(ASize), FPath(APath) {}

bool TReadAtFile::Seek(std::int64_t APosition) {
  if (APosition < 0) return false;
  FPosition = APosition;
  return true;
}

std::int64_t TReadAtFile::Read(std::byte* ABuffer, std::size_t ACount) {
  return ReadUpTo(ABuffer, std::min(ACount, SectorSize), false);
}

std::int64_t TReadAtFile::ReadRun(std::byte* ABuffer, std::size_t ACount) {
  return ReadUpTo(ABuffer, std::min(ACount, RunSize), true);
}

ReadPath TReadAtFile::Path() const {
  return FSource->ReadsThroughCache() ? ReadPath::Cache : FPath;
}

// Unbuffered reads take whole aligned sectors, so the last partial sector of
// a file is asked for in full and comes back short, which the size explains.
// A read that returns fewer bytes than the file has left fails a one-sector
// read: the system shrinks a disc's size after a medium error near its end.
std::int64_t TReadAtFile::ReadUpTo(std::byte* ABuffer, std::size_t ACount, bool AKeepWholeSectors) {
  if (FPosition >= FSize || ACount == 0) return 0;
  if (FPosition % kSector != 0) {
    FLastError = ReadError::Medium;
    return -1;
  }
  const auto wanted = std::min<std::int64_t>(static_cast<std::int64_t>(ACount), FSize - FPosition);
  const auto request = (ACount + SectorSize - 1) / SectorSize * SectorSize;
  const std::int64_t got = FSource->ReadAt(FPosition, ABuffer, request);
  if (got >= wanted) {
    FPosition += wanted;
    return wanted;
  }
  if (got < 0) {
    FLastError = FSource->LastError();
    return -1;
  }
  const std::int64_t whole = AKeepWholeSectors ? got - got % kSector : 0;
  if (whole > 0) {
    FPosition += whole;
    return whole;
  }
  const auto now = FSource->Length();
  FLastError = !FSource->IsDevice() && now && *now < FPosition + wanted ? ReadError::Shrunk
                                                                        : ReadError::Medium;
  return -1;
}

}  // namespace platform
