#pragma once
// What is known of one file's bytes, as a rescue map viewer shows it: read,
// filled with zeros, or still to read; and the same as a strip of cells for a
// window to paint. A copy marks its bytes in order; a retry marks zero-filled
// stretches again, which may turn them read. The stretches are kept joined,
// so a map holds as many entries as the file has damaged areas, not bytes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/BadFileRestorator.h"

enum class TCellState {
  Pending,  // some bytes of the cell are still to read, none filled with zeros
  Good,     // every byte of the cell was read
  Bad,      // at least one byte of the cell is filled with zeros
};

class TDamageStrip {
 public:
  // A file of ASize bytes, none read yet.
  void Start(std::int64_t ASize);
  // A file of ASize bytes read through, with AZeros filled with zeros.
  void SetResult(std::int64_t ASize, const std::vector<TByteRange>& AZeros);

  // Marks a stretch; it replaces what was known of those bytes. Parts beyond
  // the file are ignored.
  void MarkGood(std::int64_t AOffset, std::int64_t ALength);
  void MarkBad(std::int64_t AOffset, std::int64_t ALength);
  void MarkPending(std::int64_t AOffset, std::int64_t ALength);

  std::int64_t Size() const { return FSize; }
  // The zero-filled stretches, in order, adjacent ones joined.
  std::vector<TByteRange> BadRanges() const;
  std::int64_t BadBytes() const;

  // The file as at most ACount cells of equal share (the first Size % ACount
  // cells one byte longer); fewer when the file has fewer bytes. A cell is
  // Bad when any of its bytes is, else Pending when any is, else Good.
  std::vector<TCellState> Cells(int ACount) const;
  // The bytes of cell AIndex of ACells (as Cells makes them).
  TByteRange CellRange(int AIndex, int ACells) const;

 private:
  void Mark(std::int64_t AOffset, std::int64_t ALength, TCellState AState);
  // Start of a stretch -> its end and state; the stretches cover [0, FSize)
  // without gaps, and neighbours differ in state.
  struct TStretch {
    std::int64_t End;
    TCellState State;
  };
  std::int64_t FSize = 0;
  std::map<std::int64_t, TStretch> FStretches;
};

// A file a run saved with zero-filled stretches, as the restore log keeps it
// for its map window and a retry.
struct TDamagedFile {
  std::filesystem::path RelativeName = {};  // below the disc root, as the log shows it
  std::filesystem::path Source = {};        // on the disc
  std::filesystem::path Target = {};        // the saved file
  std::int64_t Size = 0;
  std::vector<TByteRange> Zeros = {};
};

// For screen readers and the map window's heading: "No unreadable areas",
// "1 unreadable area: bytes 2048 to 4095", "3 unreadable areas: bytes 0 to
// 2047, ..."; past AMaxListed areas, "and N more".
std::string DamageDescription(const std::vector<TByteRange>& ARanges, int AMaxListed = 8);
// The map window's summary: "3 unreadable areas; 6144 of 1048576 bytes
// filled with zeros", or "No unreadable areas".
std::string DamageSummary(std::int64_t ASize, const std::vector<TByteRange>& AZeros);
// One area for lists: "bytes 2048 to 4095 (2048 bytes)".
std::string RangeText(const TByteRange& ARange);
