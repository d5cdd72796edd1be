#pragma once
// API: the damage records of files saved with zero-filled sectors, kept so
// that only those sectors need reading again later (TDamageRetry).
//   TDamageRecord    one file: its disc's identity, its path on the disc, the
//                    target, the target's size and modification time, and the
//                    target's GNU ddrescue map.
//   TDamageStore     the records' folder (DamageRecordsFolder of the program's
//                    data folder), one small text file per record, written
//                    atomically: List, Load, Save, Discard, ClearOlderThan;
//                    never more than its cap (the oldest go first).
//   IDamageSink      the save run's hook (TRestoratorIo::Damage): told of every
//                    file saved; TDamageRecorder keeps a record for each one
//                    that has zero-filled sectors and drops the record of a
//                    target saved whole.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/BadFileRestorator.h"
#include "engine/DamageMap.h"
#include "engine/DamageSink.h"
#include "engine/DiscIdentity.h"

struct TDamageRecord {
  std::string Id;                  // the record's name in its store: DamageRecordId(Target)
  TDiscIdentity Disc;              // the disc the file was read from
  std::filesystem::path DiscPath;  // the file below the disc's root: "Photos/beach.raw"
  std::filesystem::path Target;    // the saved file, absolute
  std::int64_t TargetSize = 0;     // bytes
  std::int64_t TargetTime = 0;     // modification time: TargetTimeOf's ticks
  std::int64_t Saved = 0;          // when the record was written, seconds since 1970
  TDamageMap Map;                  // the target's bytes still filled with zeros

  // The 2048-byte sectors of the map still filled with zeros.
  std::int64_t MissingSectors() const;
  friend bool operator==(const TDamageRecord&, const TDamageRecord&) = default;
};

// The record's name for a target: 16 hex digits of a hash of its path, so
// that a target has one record, which a later save replaces.
std::string DamageRecordId(const std::filesystem::path& ATarget);

// The record file's text: "key value" lines (values escaped: "\\", "\n",
// "\t"), then "map" and the ddrescue mapfile.
std::string FormatDamageRecord(const TDamageRecord& ARecord);
// Reads FormatDamageRecord's text; nothing, and AError, when it is not one.
std::optional<TDamageRecord> ParseDamageRecord(const std::string& AText, std::string& AError);

// The target's size and modification time, as a record keeps them; false,
// and AError, when the file cannot be looked at.
bool ReadTargetStamp(const std::filesystem::path& ATarget, std::int64_t& ASize, std::int64_t& ATime,
                     std::string& AError);

// Where the records of the program's data folder are kept:
// "<data folder>/Damage records" (~/.local/share/Velmora Free/Damage records).
std::filesystem::path DamageRecordsFolder(const std::filesystem::path& ADataFolder);

class TDamageStore {
 public:
  static constexpr std::size_t kMaxRecords = 500;
  // Larger record files are refused unread.
  static constexpr std::uint64_t kMaxRecordBytes = 16u << 20;
  // A record file: "<Id>.damage".
  static constexpr const char* kRecordExtension = ".damage";

  explicit TDamageStore(std::filesystem::path AFolder, std::size_t AMaxRecords = kMaxRecords);

  const std::filesystem::path& Folder() const { return FFolder; }
  // Every readable record, oldest first; a file that is no record is passed
  // over and named in AErrors. Empty when the folder does not exist.
  std::vector<TDamageRecord> List(std::vector<std::string>* AErrors = nullptr) const;
  // The record AId (its Id, or the path of its file); nothing and AError when
  // there is none or it cannot be read.
  std::optional<TDamageRecord> Load(const std::string& AId, std::string& AError) const;
  // Writes the record as "<Id>.damage" through a temporary file renamed over
  // it, setting Id from the target and Saved to now when 0; the oldest
  // records beyond the cap go. False, and AError, when it cannot be written
  // (nothing half-written stays).
  bool Save(TDamageRecord& ARecord, std::string& AError);
  // Removes the record AId; true when it is gone (also when it was not there).
  bool Discard(const std::string& AId, std::string& AError);
  // Removes the records saved before ABefore; returns how many went.
  std::size_t ClearOlderThan(std::chrono::system_clock::time_point ABefore);

 private:
  std::filesystem::path PathOf(const std::string& AId) const;

  std::filesystem::path FFolder;
  std::size_t FMaxRecords;
};

// Keeps a record in a store for each file a save run saved with zero-filled
// sectors, and drops the record of a target saved whole. The run's disc is
// given when the run starts; a source's path below ADiscRoot is its path on
// the disc. Safe to call from the run's thread.
class TDamageRecorder final : public IDamageSink {
 public:
  TDamageRecorder(TDamageStore AStore, TDiscIdentity ADisc, std::filesystem::path ADiscRoot);

  void FileSaved(const std::filesystem::path& ASource, const std::filesystem::path& ATarget,
                 const TFileSaveReport& AReport) noexcept override;

  // Why records could not be written, one line each ("cannot write ...").
  std::vector<std::string> Errors() const;

 private:
  TDamageStore FStore;
  TDiscIdentity FDisc;
  std::filesystem::path FDiscRoot;
  mutable std::mutex FLock;
  std::vector<std::string> FErrors;
};
