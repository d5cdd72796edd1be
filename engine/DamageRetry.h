#pragma once
// API: TDamageRetry reads again only the zero-filled sectors of damaged files
// (their TDamageRecord), writes what it reads now in place, and brings the
// records up to date (a file read whole loses its record).
//   TRetryOptions  attempts per sector (1..20, 3 by default) and a read speed
//                  to ask of the drive (0: the drive's own).
//   TRetryEvent    what a window shows while it runs: a file starts, each
//                  sector's result (good or still bad, at its offset), a file
//                  ends with its outcome line.
//   TRetryOutcome  one file's result; Line() is the restore-log line:
//                  "Photos/beach.raw : 2 of 3 unreadable sectors recovered (1 still filled with
//                  zeros)" "Photos/beach.raw : complete" "Photos/beach.raw : not retried: <why>"
//   TRetrySummary  the outcomes, and a note about the drive's speed.
//   RereadSectors  the sector reader itself, for one opened file and target
//                  (also "velmora-cli copy --map" over an existing map).
// Run blocks until done: call it off the window's thread. Cancel through the
// atomic flag, read before every read request.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/DamageRecords.h"
#include "engine/DiscIdentity.h"
#include "platform/DriveSpeed.h"
#include "platform/TargetFile.h"
#include "platform/UnbufferedFile.h"

inline constexpr int kMinRetryAttempts = 1;
inline constexpr int kMaxRetryAttempts = 20;
inline constexpr int kDefaultRetryAttempts = 3;

struct TRetryOptions {
  int Attempts =
      kDefaultRetryAttempts;  // read attempts per sector, kMinRetryAttempts..kMaxRetryAttempts
  int Speed = 0;              // read speed to ask for, in multiples of 1x; 0: none asked
};

enum class TRetryEventType : std::uint8_t {
  StartFile,  // Record; Offset 0, Length the file's size
  Sector,     // Record, Offset and Length of one sector, Good, Attempts
  EndFile,    // Record, Line: the outcome line
};

struct TRetryEvent {
  TRetryEventType Type = TRetryEventType::StartFile;
  const TDamageRecord* Record = nullptr;  // the file, as the record was when the retry began
  std::int64_t Offset = 0;                // Sector: the sector's first byte in the file
  std::int64_t Length = 0;                // Sector: its bytes (2048; fewer at the file's end)
  bool Good = false;                      // Sector: read now and written in place
  int Attempts = 0;                       // Sector: the read requests it took
  std::string Line;                       // EndFile: TRetryOutcome::Line()
};

// Called on the retry's thread, in order.
using TRetryProc = std::function<void(const TRetryEvent& AEvent)>;

enum class TRetryResult : std::uint8_t {
  Complete,  // every sector read: the record is gone
  Partial,   // some sectors still filled with zeros: the record says which
  Refused,   // not read at all (another disc, a changed target, ...): Reason
  Failed,    // stopped by an error (the disc went away, a write failed): Reason
  Canceled,  // stopped by the cancel flag; what was read is kept
};

struct TRetryOutcome {
  std::string DiscPath;  // the file's path on the disc, as the line names it
  TRetryResult Result = TRetryResult::Refused;
  std::int64_t Unreadable = 0;  // zero-filled sectors when the retry began
  std::int64_t Recovered = 0;   // of those, read now
  std::string Reason;           // Refused and Failed: why

  // The part after " : ": "complete", "2 of 3 unreadable sectors recovered
  // (1 still filled with zeros)", "not retried: <reason>", "retry stopped:
  // <reason>; 1 of 3 ...", "canceled; 1 of 3 ...".
  std::string Text() const;
  // DiscPath + " : " + Text().
  std::string Line() const;
};

struct TRetrySummary {
  std::vector<TRetryOutcome> Files;  // in the order of the records given
  // Empty when no speed was asked for; else "the drive read at 4x", or "the
  // drive kept its own speed (<reason>)".
  std::string SpeedNote;
  bool Canceled = false;
};

// One sector read again: its offset and length in the file, read or still
// bad, and the read requests it took.
using TSectorProc =
    std::function<void(std::int64_t AOffset, std::int64_t ALength, bool AGood, int AAttempts)>;

struct TRereadResult {
  std::vector<TByteRange> Remaining;  // of the ranges given, what is still unreadable
  std::int64_t Recovered = 0;         // sectors read now and written in place
  bool Canceled = false;              // stopped by the cancel flag
  std::string Error;                  // why it stopped early (the disc went away, a write failed)
};

// Reads the 2048-byte sectors that ARanges (of a file of ASize bytes) touch
// again from ASource, writing each that reads into ATarget at its place,
// with at most AAttempts (clamped to 1..20) read requests touching it: in
// runs of up to 32 sectors on the 64 KiB grid, never across a gap in the
// disc's layout; a run that fails counts as the first attempt of each of its
// sectors not returned, which are then read alone. A sector that stays
// unreadable keeps its part of ARanges; after a cancel or an error, so do
// the sectors not yet tried.
TRereadResult RereadSectors(platform::IUnbufferedFile& ASource, platform::ITargetFile& ATarget,
                            const std::vector<TByteRange>& ARanges, std::int64_t ASize,
                            int AAttempts, const TSectorProc& AProc = {},
                            const std::atomic<bool>* ACancel = nullptr);

class TDamageRetry {
 public:
  // ASpeed may be nullptr: no drive to ask (a speed asked for is then
  // reported as kept by the drive).
  TDamageRetry(TDamageStore& AStore, platform::IUnbufferedOpener& AOpener,
               platform::ITargetCreator& ACreator, platform::IDriveSpeed* ASpeed);

  // Retries ARecords against the disc mounted at ADiscRoot, whose identity
  // now is ADiscInDrive. A record of another disc, or whose target was
  // changed since (size or modification time), is refused before anything
  // is read. The drive's speed is asked for before the first read and set
  // back to its maximum after the last. Sectors are read in runs of up to 32
  // on the copier's 64 KiB grid; a run that fails is read sector by sector,
  // each sector AOptions.Attempts times at most.
  TRetrySummary Run(const std::vector<TDamageRecord>& ARecords,
                    const std::filesystem::path& ADiscRoot, const TDiscIdentity& ADiscInDrive,
                    const TRetryOptions& AOptions, const TRetryProc& AProc = {},
                    const std::atomic<bool>* ACancel = nullptr);

 private:
  TDamageStore& FStore;
  platform::IUnbufferedOpener& FOpener;
  platform::ITargetCreator& FCreator;
  platform::IDriveSpeed* FSpeed;
};
