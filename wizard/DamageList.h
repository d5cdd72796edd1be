#pragma once
// The damage records as the windows list them, without a window: one row per
// file (its path on the disc, its disc, what is still missing, when it was
// saved), the few words that sum up a retry's files, and the read speeds a
// retry offers.

#include <chrono>
#include <string>
#include <vector>

#include "engine/DamageRecords.h"

struct TDamageRow {
  std::string File;     // "Photos/beach.raw"
  std::string Disc;     // "VELMORA_SAMPLE [iso9660, 4.70 MB]"
  std::string Missing;  // "3 sectors (6144 bytes)"
  std::string Saved;    // when the record was written, as the user's locale writes it
};

TDamageRow DamageRowOf(const TDamageRecord& ARecord);

// "1 file, 3 sectors still filled with zeros"; "2 files, ...".
std::string MissingText(const std::vector<TDamageRecord>& ARecords);

// The read speeds a retry offers, in multiples of 1x, the drive's own first.
struct TSpeedChoice {
  int Speed;  // 0: the drive's own
  const char* Caption;
};
inline constexpr TSpeedChoice kSpeedChoices[] = {
    {0, "The drive's own speed"}, {8, "8x"}, {4, "4x"}, {2, "2x"}, {1, "1x (slowest)"}};

// Records saved this long ago count as old: the list offers to clear them.
inline constexpr std::chrono::hours kOldRecordAge{24 * 30};
