// Sector I/O of the ISO 9660 reader: whole sectors from the device or image,
// and the records of a directory.

#include <new>

#include "platform/IsoDisc.h"

namespace platform::isodisc {

namespace {

// Unbuffered reads want an aligned buffer; 4096 suits every sector size.
constexpr std::size_t kAlignment = 4096;

// Frees with the same alignment that Read's aligned operator new[] used; the two must match.
struct TAlignedDelete {
  void operator()(std::byte* ABytes) const {
    ::operator delete[](ABytes, std::align_val_t{kAlignment});
  }
};

}  // namespace

// Each ReadAt may return fewer bytes than asked, so the loop continues from where the last call
// stopped, and a result of zero or less fails the whole read. The buffer is rounded up to a
// multiple of 4096, while only the requested bytes are copied out. For example, count 3 gives 6144
// bytes read into an 8192-byte buffer.
std::optional<Bytes> SectorSource::Read(std::uint32_t lsn, std::uint32_t count) const {
  const auto size = static_cast<std::size_t>(count) * kBlock;
  // A zero count returns an empty result even when the source is not open.
  if (size == 0) return Bytes();
  if (!FSource) return std::nullopt;
  const std::unique_ptr<std::byte[], TAlignedDelete> buffer(
      static_cast<std::byte*>(::operator new[]((size + kAlignment - 1) / kAlignment * kAlignment,
                                               std::align_val_t{kAlignment}, std::nothrow)));
  if (!buffer) return std::nullopt;
  const auto offset = static_cast<std::int64_t>(lsn) * kBlock;
  std::size_t done = 0;
  while (done < size) {
    const auto got =
        FSource->ReadAt(offset + static_cast<std::int64_t>(done), buffer.get() + done, size - done);
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
  return Bytes(bytes, bytes + size);
}

std::optional<std::vector<Record>> ReadDirectory(const SectorSource& disc, std::uint32_t lsn,
                                                 std::uint32_t size, std::string& whyNot) {
  if (size == 0 || size > kMaxDirectoryBytes) {
    whyNot = "a directory on the disc has an implausible size (" + std::to_string(size) + ")";
    return std::nullopt;
  }
  // The size is rounded up to whole sectors, so a size of 2049 reads 2 sectors.
  const auto sectors = static_cast<std::uint32_t>((size + kBlock - 1) / kBlock);
  const auto bytes = disc.Read(lsn, sectors);
  if (!bytes) {
    whyNot = "cannot read the directory at sector " + std::to_string(lsn);
    return std::nullopt;
  }
  std::vector<Record> records;
  for (std::uint32_t s = 0; s < sectors; ++s) {
    const unsigned char* sector = bytes->data() + static_cast<std::size_t>(s) * kBlock;
    std::size_t pos = 0;
    // A zero length byte ends the records of a sector; the rest of it is padding, and the walk
    // moves on to the next sector.
    while (pos < kBlock && sector[pos] != 0) {
      const unsigned char* rec = sector + pos;
      const std::size_t length = rec[record::kLength];
      const std::size_t nameLength = rec[record::kFileIdentifierLength];
      // Any record shorter than 34 bytes, running past its sector, or with an identifier beyond
      // its length fails the whole directory.
      if (length < record::kMinLength || pos + length > kBlock ||
          record::kFileIdentifier + nameLength > length) {
        whyNot = "a malformed directory record at sector " + std::to_string(lsn + s);
        return std::nullopt;
      }
      Record r;
      r.identifier.assign(reinterpret_cast<const char*>(rec + record::kFileIdentifier), nameLength);
      const RootRecord extent = ExtentOf(rec);
      r.data = extent.data;
      r.size = extent.size;
      r.flags = rec[record::kFileFlags];
      r.interleaved = rec[record::kFileUnitSize] != 0 || rec[record::kInterleaveGap] != 0;
      // The System Use area begins at an even offset. A 1-byte identifier ends at 34, which is
      // even; a 2-byte identifier ends at 35, so the area starts at 36.
      std::size_t suspStart = record::kFileIdentifier + nameLength;
      if (suspStart & 1) ++suspStart;
      if (suspStart < length) r.systemUse.assign(rec + suspStart, rec + length);
      records.push_back(std::move(r));
      pos += length;
    }
  }
  return records;
}

}  // namespace platform::isodisc
