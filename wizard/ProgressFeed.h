#pragma once
// The copier's events, as the save job hands them to the window, turned into
// the current file's strip and the run's speed figures. A failed read attempt
// comes as a progress event without a name and with 0 bytes; the next
// progress event with a name is the run of zeros written for that block when
// all the copier's attempts failed, else the block read at the last attempt.
// The job never sums such an event with others, so every block keeps its
// state; the copier's report of the saved file settles the strip at its end.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/BadFileRestorator.h"
#include "engine/DamageRetry.h"
#include "wizard/DamageStrip.h"
#include "wizard/ReadSpeed.h"

class TProgressFeed {
 public:
  explicit TProgressFeed(TReadSpeed::TNow ANow = [] { return TReadSpeed::TClock::now(); });

  // One copier event.
  void Event(TFileSaveEventType AEvent, const std::filesystem::path& AName, std::int64_t ASize);
  // What the copy left of a file, when the copier reports it: the strip then
  // shows exactly its zero-filled stretches.
  void FileResult(std::int64_t ASize, const std::vector<TByteRange>& AZeros);
  // One event of a retry: a file starts with its zero-filled stretches still
  // to read, each sector read again turns read or stays filled with zeros.
  void RetryEvent(const TRetryEvent& AEvent);

  const TDamageStrip& Strip() const { return FStrip; }
  const TReadSpeed& Speed() const { return FSpeed; }
  TReadSpeed& Speed() { return FSpeed; }

 private:
  TDamageStrip FStrip;
  TReadSpeed FSpeed;
  std::int64_t FPosition = 0;  // the current file's bytes passed so far
  int FFailedAttempts = 0;     // read attempts failed since the last block
};
