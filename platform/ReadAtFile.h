#pragma once
// A source file read at a tracked position from a read-at source: the rules
// of IUnbufferedFile's reads (whole sectors asked for, a short read before
// the end a failure, a run keeping the whole sectors it got) in one place for
// every system whose reader is a read-at source.

#include <memory>

#include "platform/ReadAtSource.h"
#include "platform/UnbufferedFile.h"

namespace platform {

class TReadAtFile final : public IUnbufferedFile {
 public:
  // ASize is the length to copy; APath the read path when the source reads
  // past the cache.
  TReadAtFile(std::unique_ptr<IReadAtSource> ASource, std::int64_t ASize, ReadPath APath);

  std::int64_t Size() const override { return FSize; }
  std::int64_t Position() const override { return FPosition; }
  bool Seek(std::int64_t APosition) override;
  std::int64_t Read(std::byte* ABuffer, std::size_t ACount) override;
  std::int64_t ReadRun(std::byte* ABuffer, std::size_t ACount) override;
  std::size_t MaxRunSize() const override { return RunSize; }
  ReadPath Path() const override;
  ReadError LastError() const override { return FLastError; }
  std::optional<FileId> Id() const override { return FSource->Id(); }

 private:
  std::int64_t ReadUpTo(std::byte* ABuffer, std::size_t ACount, bool AKeepWholeSectors);

  std::unique_ptr<IReadAtSource> FSource;
  std::int64_t FSize;
  ReadPath FPath;
  std::int64_t FPosition = 0;
  ReadError FLastError = ReadError::Medium;
};

}  // namespace platform
