/*
 * Reads again only the zero-filled sectors of damaged files and writes each sector that reads now
 * into the existing target at its place. RereadSectors drives a TSectorReread, which turns the
 * map's byte ranges into sector spans and reads them in runs bounded by the run grid and the
 * source's contiguous layout. A run that fails falls back to single-sector reads, and the ranges
 * still unreadable are collected. TDamageRetry::Run first refuses records of another disc or with
 * a changed target, optionally asks the drive for a speed, retries each remaining file, then saves
 * or discards its record and sets the speed back. A failure inside one file's reread travels as
 * ERetryStopped and ends only that file.
 */
#include "engine/DamageRetry.h"

#include <algorithm>
#include <memory>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSector = BadFileRestorator::BlockSize;
// Sectors per grid cell: run boundaries fall on multiples of this (2048-byte sectors in 64 KiB
// runs give 32).
constexpr std::int64_t kRunSectors = static_cast<std::int64_t>(platform::RunSize) / kSector;

// A failure that stops one file's retry; what was written stays.
class ERetryStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Quoted(const fs::path& APath) {
  std::string quoted = "\"";
  quoted += APath.string();
  quoted += '"';
  return quoted;
}

// Example: (3, 2) gives "2 of 3 unreadable sectors recovered (1 still filled with zeros)"; the
// singular is used only when AUnreadable is 1.
std::string SectorCounts(std::int64_t AUnreadable, std::int64_t ARecovered) {
  return std::to_string(ARecovered) + " of " + std::to_string(AUnreadable) +
         (AUnreadable == 1 ? " unreadable sector" : " unreadable sectors") + " recovered (" +
         std::to_string(AUnreadable - ARecovered) + " still filled with zeros)";
}

// Stretches of whole sectors, [First, End), that the map's ranges touch.
struct TSectorSpan {
  std::int64_t First = 0;
  std::int64_t End = 0;
};

// Expects ARanges sorted by offset, since each range is merged only with the last span. The first
// sector rounds down and the end rounds up. Ranges {3000,100} and {4000,200} give [1,2), then
// [1,3), because a span starting at or before the last End joins it.
std::vector<TSectorSpan> SpansOf(const std::vector<TByteRange>& ARanges, std::int64_t ASize) {
  std::vector<TSectorSpan> spans;
  for (const auto& range : ARanges) {
    const std::int64_t first = range.Offset / kSector;
    // A range past the file's end (a map of another file) is read up to the end.
    const std::int64_t end = (std::min(range.Offset + range.Length, ASize) + kSector - 1) / kSector;
    // A range lying wholly past ASize clips to an empty or negative span and is skipped: offset
    // 5000 in a 4096-byte file gives first 2, end 2.
    if (end <= first) continue;
    if (!spans.empty() && first <= spans.back().End)
      spans.back().End = std::max(spans.back().End, end);
    else
      spans.push_back({first, end});
  }
  return spans;
}

// The parts of ARanges inside the bytes [AFrom, ATo), appended in order.
void AppendCovered(std::vector<TByteRange>& AOut, const std::vector<TByteRange>& ARanges,
                   std::int64_t AFrom, std::int64_t ATo) {
  // The predicate "ends at or before AAt" finds the first range still reaching past AFrom, so
  // ARanges must be sorted and not overlap. Example: ranges {0,100}, {3000,500} with [2048,4096)
  // skip the first and hand {3000,500} to AppendJoined.
  const auto first = std::lower_bound(ARanges.begin(), ARanges.end(), AFrom,
                                      [](const TByteRange& ARange, std::int64_t AAt) {
                                        return ARange.Offset + ARange.Length <= AAt;
                                      });
  for (auto it = first; it != ARanges.end() && it->Offset < ATo; ++it) {
    const std::int64_t from = std::max(AFrom, it->Offset);
    const std::int64_t to = std::min(ATo, it->Offset + it->Length);
    AppendJoined(AOut, from, to - from);
  }
}

// The sectors of one file read again, once both files are open.
class TSectorReread {
 public:
  // Holds ARanges, AProc and both files by reference, so they must outlive the object. The run
  // buffer is allocated on the heap.
  TSectorReread(const std::vector<TByteRange>& ARanges, std::int64_t ASize,
                platform::IUnbufferedFile& ASource, platform::ITargetFile& ATarget, int AAttempts,
                const TSectorProc& AProc, const std::atomic<bool>* ACancel)
      : FRanges(ARanges),
        FSize(ASize),
        FSource(ASource),
        FTarget(ATarget),
        FAttempts(AAttempts),
        FProc(AProc),
        FCancel(ACancel),
        FRun(std::make_unique<platform::AlignedRun>()) {}

  // Reads every span; true when it ran to the end, false when cancelled.
  // Throws ERetryStopped. Remaining() is current also after a throw.
  bool Run() {
    for (const auto& span : SpansOf(FRanges, FSize)) {
      for (std::int64_t first = span.First; first < span.End;) {
        // Checked before every run. KeepFrom keeps the ranges from this sector to the file's end,
        // so later spans that were never reached are kept too.
        if (FCancel && FCancel->load()) {
          KeepFrom(first);
          return false;
        }
        // Set before reading so that a throw inside ReadRun leaves Remaining able to keep the
        // sectors not yet tried.
        FDoneTo = first;
        // A run never crosses the 64 KiB grid nor a gap in the disc's layout.
        std::int64_t end = std::min(span.End, (first / kRunSectors + 1) * kRunSectors);
        const std::int64_t contiguous = FSource.ContiguousFrom(first * kSector) / kSector;
        // At least one sector, so the loop always advances even when ContiguousFrom reports less
        // than a sector.
        end = std::min(end, first + std::max<std::int64_t>(contiguous, 1));
        if (!ReadRun(first, end)) return false;
        first = end;
      }
    }
    FDoneTo = -1;
    return true;
  }

  std::int64_t Recovered() const { return FRecovered; }
  // The map's ranges still filled with zeros; with a retry stopped midway,
  // the ranges not yet tried count as well.
  std::vector<TByteRange> Remaining() {
    // KeepFrom resets FDoneTo to -1, so a second call does not append the same ranges again.
    if (FDoneTo >= 0) KeepFrom(FDoneTo);
    return FRemaining;
  }

 private:
  // Only the file's last sector can be short: with FSize 5000, sector 2 has min(2048, 904) = 904
  // bytes.
  std::int64_t BytesOf(std::int64_t ASector) const {
    return std::min(kSector, FSize - ASector * kSector);
  }

  // Sectors [AFirst, AEnd): one request for all when more than one sector and
  // more than one attempt; the failed run is the first attempt of each of
  // the sectors it did not return.
  // False when cancelled; the sectors from the one not finished on then keep
  // their ranges.
  bool ReadRun(std::int64_t AFirst, std::int64_t AEnd) {
    int credited = 0;
    std::int64_t from = AFirst;
    // Whole sectors except the last, which counts only its real bytes: sectors [0,3) of a
    // 5000-byte file give 2*2048+904 = 5000.
    const std::int64_t bytes = (AEnd - 1 - AFirst) * kSector + BytesOf(AEnd - 1);
    // With one attempt a failed run would use each sector's only try, so single reads are used.
    // The run request is also skipped when the source cannot take the whole run at once.
    if (AEnd - AFirst > 1 && FAttempts > 1 &&
        static_cast<std::int64_t>(FSource.MaxRunSize()) >= bytes) {
      const std::int64_t got = SeekAndRead(AFirst, FRun->bytes, bytes, true);
      // A short run returns the whole sectors before the first it could not read.
      const std::int64_t goodEnd =
          got == bytes ? AEnd : AFirst + std::max<std::int64_t>(got, 0) / kSector;
      for (std::int64_t s = AFirst; s < goodEnd; ++s)
        Good(s, FRun->bytes + (s - AFirst) * kSector, 1);
      from = goodEnd;
      // The sectors the run did not return have used one attempt, so with 3 attempts each gets at
      // most 2 single reads.
      credited = 1;
    }
    for (std::int64_t s = from; s < AEnd; ++s) {
      // Marks this sector as the first untried one, so a throw from SeekAndRead keeps its ranges
      // and those after it.
      FDoneTo = s;
      int attempt = credited;
      bool read = false;
      while (attempt < FAttempts && !read) {
        if (FCancel && FCancel->load()) {
          KeepFrom(s);
          return false;
        }
        ++attempt;
        // A read counts as good only when it returns the sector's full length; a short read is
        // just a failed attempt.
        read = SeekAndRead(s, FSector.bytes, BytesOf(s), false) == BytesOf(s);
      }
      if (read)
        Good(s, FSector.bytes, attempt);
      else
        Bad(s, attempt);
    }
    return true;
  }

  std::int64_t SeekAndRead(std::int64_t ASector, std::byte* ABuffer, std::int64_t ABytes,
                           bool ARun) {
    // A failed seek counts as a failed attempt and is not thrown.
    if (!FSource.Seek(ASector * kSector)) return -1;
    const auto count = static_cast<std::size_t>(ABytes);
    const std::int64_t got = ARun ? FSource.ReadRun(ABuffer, count) : FSource.Read(ABuffer, count);
    // Gone or shrunk: every further attempt would fail as well.
    if (got < 0 && FSource.LastError() != platform::ReadError::Medium)
      throw ERetryStopped(platform::ReadErrorText(FSource.LastError()));
    return got;
  }

  void Good(std::int64_t ASector, const std::byte* AData, int AAttempts) {
    // The whole sector: its bytes outside the zero-filled ranges were read
    // before and are the same.
    const std::int64_t bytes = BytesOf(ASector);
    // A short write stops the whole file, because a sector that cannot be written in place would
    // be wrongly reported as recovered.
    if (FTarget.WriteAt(ASector * kSector, AData, static_cast<std::size_t>(bytes)) != bytes) {
      const std::string reason = FTarget.LastErrorText();
      throw ERetryStopped("cannot write the target file" + (reason.empty() ? "" : ": " + reason));
    }
    ++FRecovered;
    // Moving FDoneTo past the sector means a later throw does not keep this sector's ranges a
    // second time.
    FDoneTo = ASector + 1;
    Send(ASector, true, AAttempts);
  }

  void Bad(std::int64_t ASector, int AAttempts) {
    // Keeps only the parts of the map's ranges inside this sector, not the whole sector. Bytes of
    // the sector that were read earlier stay out of the map.
    AppendCovered(FRemaining, FRanges, ASector * kSector, ASector * kSector + BytesOf(ASector));
    FDoneTo = ASector + 1;
    Send(ASector, false, AAttempts);
  }

  void Send(std::int64_t ASector, bool AGood, int AAttempts) {
    if (FProc) FProc(ASector * kSector, BytesOf(ASector), AGood, AAttempts);
  }

  // The ranges from sector AFirst on stay as the record had them.
  void KeepFrom(std::int64_t AFirst) {
    // Everything from sector AFirst to the file's end is kept, and nothing is pending afterwards.
    AppendCovered(FRemaining, FRanges, AFirst * kSector, FSize);
    FDoneTo = -1;
  }

  const std::vector<TByteRange>& FRanges;
  const std::int64_t FSize;
  platform::IUnbufferedFile& FSource;
  platform::ITargetFile& FTarget;
  const int FAttempts;
  const TSectorProc& FProc;
  const std::atomic<bool>* FCancel;
  std::unique_ptr<platform::AlignedRun> FRun;
  platform::AlignedSector FSector;
  std::vector<TByteRange> FRemaining;
  std::int64_t FRecovered = 0;
  std::int64_t FDoneTo = -1;  // the first sector not yet tried; -1: none pending
};

}  // namespace

// AAttempts is clamped here as well, so direct callers get the same 1..20 range. After an
// ERetryStopped, Canceled stays false and Error holds the reason, while Recovered and Remaining
// still reflect what was written.
TRereadResult RereadSectors(platform::IUnbufferedFile& ASource, platform::ITargetFile& ATarget,
                            const std::vector<TByteRange>& ARanges, std::int64_t ASize,
                            int AAttempts, const TSectorProc& AProc,
                            const std::atomic<bool>* ACancel) {
  TSectorReread reread(ARanges, ASize, ASource, ATarget,
                       std::clamp(AAttempts, kMinRetryAttempts, kMaxRetryAttempts), AProc, ACancel);
  TRereadResult result;
  try {
    result.Canceled = !reread.Run();
  } catch (const ERetryStopped& e) {
    result.Error = e.what();
  }
  result.Recovered = reread.Recovered();
  result.Remaining = reread.Remaining();
  return result;
}

std::string TRetryOutcome::Text() const {
  switch (Result) {
    case TRetryResult::Complete:
      return "complete";
    case TRetryResult::Partial:
      return SectorCounts(Unreadable, Recovered);
    case TRetryResult::Refused:
      return "not retried: " + Reason;
    case TRetryResult::Failed:
      return "retry stopped: " + Reason + "; " + SectorCounts(Unreadable, Recovered);
    case TRetryResult::Canceled:
      return "canceled; " + SectorCounts(Unreadable, Recovered);
  }
  // Reached only for a value outside the enumeration.
  return {};
}

std::string TRetryOutcome::Line() const { return DiscPath + " : " + Text(); }

TDamageRetry::TDamageRetry(TDamageStore& AStore, platform::IUnbufferedOpener& AOpener,
                           platform::ITargetCreator& ACreator, platform::IDriveSpeed* ASpeed)
    : FStore(AStore), FOpener(AOpener), FCreator(ACreator), FSpeed(ASpeed) {}

TRetrySummary TDamageRetry::Run(const std::vector<TDamageRecord>& ARecords,
                                const fs::path& ADiscRoot, const TDiscIdentity& ADiscInDrive,
                                const TRetryOptions& AOptions, const TRetryProc& AProc,
                                const std::atomic<bool>* ACancel) {
  const int attempts = std::clamp(AOptions.Attempts, kMinRetryAttempts, kMaxRetryAttempts);
  TRetrySummary summary;

  // Every refusal before the first read: another disc, a changed target.
  std::vector<std::size_t> toRead;
  // Every record gets an outcome, Refused by default. toRead holds indices that are the same in
  // ARecords and summary.Files, since one outcome is pushed per record.
  for (const auto& record : ARecords) {
    TRetryOutcome outcome{.DiscPath = record.DiscPath.string(),
                          .Result = TRetryResult::Refused,
                          .Unreadable = record.MissingSectors(),
                          .Recovered = 0,
                          .Reason = {}};
    std::int64_t size = 0, time = 0;
    std::string error;
    // An identity with an empty FileSystem never matches, so no record is read when the disc in
    // the drive is unidentified.
    if (ADiscInDrive.FileSystem.empty() || !SameDisc(record.Disc, ADiscInDrive))
      outcome.Reason = "its disc " + DiscText(record.Disc) + " is not in the drive";
    else if (!ReadTargetStamp(record.Target, size, time, error))
      outcome.Reason = "the target " + Quoted(record.Target) + " cannot be read: " + error;
    else if (size != record.TargetSize || time != record.TargetTime)
      outcome.Reason = "the target " + Quoted(record.Target) + " was changed since it was saved";
    else
      toRead.push_back(summary.Files.size());
    summary.Files.push_back(std::move(outcome));
  }

  bool speedSet = false;
  // Asked only when a speed is set and some file will be read. With no FSpeed the note gives "no
  // drive to ask".
  if (AOptions.Speed > 0 && !toRead.empty()) {
    std::string error = "no drive to ask";
    speedSet = FSpeed && FSpeed->SetReadSpeed(AOptions.Speed, error);
    summary.SpeedNote = speedSet ? "the drive read at " + std::to_string(AOptions.Speed) + "x"
                                 : "the drive kept its own speed (" + error + ")";
  }

  // Counts the files begun; a cancel leaves the rest of toRead unbegun.
  std::size_t done = 0;
  for (; done < toRead.size(); ++done) {
    if (ACancel && ACancel->load()) break;
    const TDamageRecord& record = ARecords[toRead[done]];
    TRetryOutcome& outcome = summary.Files[toRead[done]];
    if (AProc)
      AProc({.Type = TRetryEventType::StartFile,
             .Record = &record,
             .Offset = 0,
             .Length = record.TargetSize,
             .Good = false,
             .Attempts = 0,
             .Line = {}});
    std::string error;
    auto source = FOpener.Open(ADiscRoot / record.DiscPath, error);
    if (!source) {
      outcome.Reason = "Cannot open file " + Quoted(ADiscRoot / record.DiscPath) + ". " + error;
    } else if (source->Size() != record.TargetSize) {
      outcome.Reason = "the file on the disc has " + std::to_string(source->Size()) +
                       " bytes, the target " + std::to_string(record.TargetSize);
    } else if (auto target = FCreator.OpenExisting(record.Target, error); !target) {
      outcome.Reason = error;
    } else {
      // Captures AProc and record by reference; both live until RereadSectors returns.
      const TSectorProc sectorProc = [&AProc, &record](std::int64_t AOffset, std::int64_t ALength,
                                                       bool AGood, int AAttempts) {
        if (AProc)
          AProc({.Type = TRetryEventType::Sector,
                 .Record = &record,
                 .Offset = AOffset,
                 .Length = ALength,
                 .Good = AGood,
                 .Attempts = AAttempts,
                 .Line = {}});
      };
      const TRereadResult reread = RereadSectors(*source, *target, record.Map.Unreadable,
                                                 record.TargetSize, attempts, sectorProc, ACancel);
      // An error overrides a cancel: a file stopped by both reports Failed.
      outcome.Result = reread.Canceled ? TRetryResult::Canceled : TRetryResult::Partial;
      if (!reread.Error.empty()) {
        outcome.Result = TRetryResult::Failed;
        outcome.Reason = reread.Error;
      }
      target.reset();  // closed before its time is taken for the record
      outcome.Recovered = reread.Recovered;
      // The stamp is taken again after the writes, so the next retry's size and time check matches
      // the rewritten target. If the stamp cannot be read, the record is left untouched.
      TDamageRecord updated = record;
      updated.Map.Unreadable = reread.Remaining;
      std::string recordError;
      bool kept =
          ReadTargetStamp(updated.Target, updated.TargetSize, updated.TargetTime, recordError);
      // With nothing left the record is discarded by the target's id; otherwise Save replaces it
      // under the same id.
      if (kept && updated.Map.Unreadable.empty())
        kept = FStore.Discard(DamageRecordId(updated.Target), recordError);
      else if (kept)
        kept = FStore.Save(updated, recordError);
      // Only a Partial result becomes Complete; a cancelled or failed file whose map emptied keeps
      // its result.
      if (outcome.Result == TRetryResult::Partial && updated.Map.Unreadable.empty())
        outcome.Result = TRetryResult::Complete;
      // A record error does not replace the reason of an earlier failure.
      if (!kept && outcome.Result != TRetryResult::Failed) {
        outcome.Result = TRetryResult::Failed;
        outcome.Reason = "cannot update its damage record: " + recordError;
      }
      if (outcome.Result == TRetryResult::Canceled) summary.Canceled = true;
    }
    if (AProc)
      AProc({.Type = TRetryEventType::EndFile,
             .Record = &record,
             .Offset = 0,
             .Length = record.TargetSize,
             .Good = outcome.Result == TRetryResult::Complete,
             .Attempts = 0,
             .Line = outcome.Line()});
    // The cancelled file is counted as begun, so its outcome stays in the summary.
    if (summary.Canceled) {
      ++done;
      break;
    }
  }
  // Outcomes of files never begun are dropped, while refused ones stay. Example: three readable
  // records cancelled after the first leave one outcome.
  if (done < toRead.size()) {
    // Cancelled: the files not begun have no outcome.
    summary.Canceled = true;
    std::vector<TRetryOutcome> kept;
    for (std::size_t i = 0; i < summary.Files.size(); ++i)
      if (std::find(toRead.begin() + static_cast<std::ptrdiff_t>(done), toRead.end(), i) ==
          toRead.end())
        kept.push_back(std::move(summary.Files[i]));
    summary.Files = std::move(kept);
  }

  // The speed is set back to the maximum only when it was changed here; a failure is appended to
  // the note.
  if (speedSet) {
    std::string error;
    if (!FSpeed->SetReadSpeed(platform::kMaximumSpeed, error))
      summary.SpeedNote += "; its speed could not be set back (" + error + ")";
  }
  return summary;
}
