#pragma once
// API: IDamageSink is the save run's hook for damage records: the copier
// calls it once for each file it saved (TRestoratorIo::Damage), whole or with
// zero-filled sectors. TDamageRecorder (engine/DamageRecords.h) implements it.

#include <filesystem>

struct TFileSaveReport;

class IDamageSink {
 public:
  virtual ~IDamageSink() = default;
  // ASource was saved as ATarget to its full length; AReport.ZeroRanges are
  // the stretches filled with zeros (none: the file is complete). Called on
  // the copier's thread after the target is closed; must not throw.
  virtual void FileSaved(const std::filesystem::path& ASource, const std::filesystem::path& ATarget,
                         const TFileSaveReport& AReport) noexcept = 0;
};
