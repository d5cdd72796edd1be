// Sector reads with O_DIRECT from a disc's block device or an image file.

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileDescriptor.h"
#include "platform/ReadAtSource.h"
#include "platform/UnbufferedFileErrors_linux.h"

namespace platform {

namespace {

// Reads through pread at absolute offsets, so no file position is shared between calls; Length and
// IsDevice keep their defaults, so TReadAtFile reports any short read before the end as a medium
// error.
class TDescriptorSource final : public IReadAtSource {
 public:
  explicit TDescriptorSource(FileDescriptor AFd) : FFd(std::move(AFd)) {}

  std::int64_t ReadAt(std::int64_t AOffset, std::byte* ABuffer, std::size_t ACount) override {
    ssize_t got;
    // A signal arriving before any byte is read fails pread with EINTR, so the read is retried
    // rather than reported.
    do {
      got = ::pread(FFd.Get(), ABuffer, ACount, AOffset);
    } while (got < 0 && errno == EINTR);
    // FLastError changes only on failure and keeps the last one until the next.
    if (got < 0) FLastError = ReadErrorOfErrno(errno);
    return got;
  }
  ReadError LastError() const override { return FLastError; }
  std::optional<FileId> Id() const override {
    struct stat st {};
    if (::fstat(FFd.Get(), &st) != 0) return std::nullopt;
    return FileIdOfStat(st);
  }

 private:
  FileDescriptor FFd;
  ReadError FLastError = ReadError::Medium;
};

}  // namespace

std::unique_ptr<IReadAtSource> OpenReadAtSource(const std::filesystem::path& ADeviceOrImage,
                                                std::string& AWhyNot) {
  // O_DIRECT asks for reads that bypass the page cache; a file system that refuses it fails the
  // open with EINVAL.
  FileDescriptor fd(::open(ADeviceOrImage.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
  if (!fd.IsOpen() && errno == EINVAL) {
    struct stat st {};
    // Only a regular image falls back to a cached descriptor, with read-ahead discouraged; a
    // device keeps the failure.
    if (::stat(ADeviceOrImage.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      fd.Reset(::open(ADeviceOrImage.c_str(), O_RDONLY | O_CLOEXEC));
      if (fd.IsOpen()) ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_RANDOM);
    }
  }
  if (!fd.IsOpen()) {
    AWhyNot = "cannot open " + ADeviceOrImage.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<TDescriptorSource>(std::move(fd));
}

std::uint32_t LastSessionStart(const std::filesystem::path& ADeviceOrImage) {
  struct stat st {};
  // Images and paths that cannot be examined give 0 without opening anything.
  if (::stat(ADeviceOrImage.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
  const FileDescriptor fd(::open(ADeviceOrImage.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) return 0;
  cdrom_multisession info{};
  info.addr_format = CDROM_LBA;
  std::uint32_t start = 0;
  // The start is taken only when the drive reports a multisession disc through xa_flag; otherwise
  // it stays 0.
  if (::ioctl(fd.Get(), CDROMMULTISESSION, &info) == 0 && info.xa_flag)
    start = static_cast<std::uint32_t>(info.addr.lba);
  return start;
}

}  // namespace platform
