#include "engine/DamageRecords.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <string_view>
#include <system_error>

#include "platform/Files.h"
#include "platform/ReplaceFile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "# Velmora Free damage record 1";
constexpr std::int64_t kSector = BadFileRestorator::BlockSize;

std::string Escape(std::string_view AText) {
  std::string out;
  for (const char c : AText) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool Unescape(std::string_view AText, std::string& AOut) {
  AOut.clear();
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\\') {
      AOut += AText[i];
      continue;
    }
    if (++i == AText.size()) return false;
    switch (AText[i]) {
      case '\\':
        AOut += '\\';
        break;
      case 'n':
        AOut += '\n';
        break;
      case 'r':
        AOut += '\r';
        break;
      case 't':
        AOut += '\t';
        break;
      default:
        return false;
    }
  }
  return true;
}

template <typename TNumber>
bool ParseInt(const std::string& AText, TNumber& AValue) {
  const auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
  return ec == std::errc() && end == AText.data() + AText.size();
}

std::string Quoted(const fs::path& APath) {
  std::string quoted = "\"";
  quoted += APath.string();
  quoted += '"';
  return quoted;
}

bool IsRecordId(std::string_view AText) {
  return AText.size() == 16 && std::all_of(AText.begin(), AText.end(), [](char AChar) {
           return (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'f');
         });
}

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::int64_t TDamageRecord::MissingSectors() const {
  // Sectors touched by the ranges, a sector shared by two ranges once.
  std::int64_t sectors = 0;
  std::int64_t counted = 0;  // sectors below this index are counted
  for (const auto& range : Map.Unreadable) {
    const std::int64_t first = std::max(range.Offset / kSector, counted);
    const std::int64_t end = (range.Offset + range.Length + kSector - 1) / kSector;
    if (end > first) sectors += end - first;
    counted = std::max(counted, end);
  }
  return sectors;
}

std::string DamageRecordId(const fs::path& ATarget) {
  // FNV-1a over the path's bytes: stable across runs and builds.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : ATarget.string()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string FormatDamageRecord(const TDamageRecord& ARecord) {
  std::string text(kHeader);
  text += '\n';
  const auto add = [&text](std::string_view AKey, std::string_view AValue) {
    text += AKey;
    text += ' ';
    text += Escape(AValue);
    text += '\n';
  };
  add("disc-label", ARecord.Disc.Label);
  add("disc-file-system", ARecord.Disc.FileSystem);
  add("disc-serial", std::to_string(ARecord.Disc.Serial));
  add("disc-size", std::to_string(ARecord.Disc.TotalBytes));
  add("disc-path", ARecord.DiscPath.string());
  add("target", ARecord.Target.string());
  add("target-size", std::to_string(ARecord.TargetSize));
  add("target-time", std::to_string(ARecord.TargetTime));
  add("saved", std::to_string(ARecord.Saved));
  text += "map\n";
  text += FormatDdrescueMap(ARecord.Map);
  return text;
}

std::optional<TDamageRecord> ParseDamageRecord(const std::string& AText, std::string& AError) {
  std::map<std::string, std::string, std::less<>> values;
  std::size_t pos = 0;
  bool header = false;
  std::optional<std::size_t> mapAt;
  while (pos < AText.size()) {
    const std::size_t end = std::min(AText.find('\n', pos), AText.size());
    const std::string_view line(AText.data() + pos, end - pos);
    pos = end + 1;
    if (!header) {
      if (line != kHeader) {
        AError = "no damage record";
        return std::nullopt;
      }
      header = true;
      continue;
    }
    if (line == "map") {
      mapAt = pos;
      break;
    }
    const auto blank = line.find(' ');
    std::string value;
    if (blank == std::string_view::npos || !Unescape(line.substr(blank + 1), value)) {
      AError = "a line is not \"key value\": " + std::string(line.substr(0, 40));
      return std::nullopt;
    }
    values[std::string(line.substr(0, blank))] = value;  // unknown keys are passed over
  }
  if (!header) {
    AError = "no damage record";
    return std::nullopt;
  }
  if (!mapAt) {
    AError = "the record holds no map";
    return std::nullopt;
  }
  for (const char* key : {"disc-label", "disc-file-system", "disc-serial", "disc-size", "disc-path",
                          "target", "target-size", "target-time", "saved"}) {
    if (!values.contains(key)) {
      AError = std::string("the record lacks \"") + key + "\"";
      return std::nullopt;
    }
  }
  TDamageRecord record;
  record.Disc.Label = values["disc-label"];
  record.Disc.FileSystem = values["disc-file-system"];
  record.DiscPath = values["disc-path"];
  record.Target = values["target"];
  if (!ParseInt(values["disc-serial"], record.Disc.Serial) ||
      !ParseInt(values["disc-size"], record.Disc.TotalBytes) ||
      !ParseInt(values["target-size"], record.TargetSize) ||
      !ParseInt(values["target-time"], record.TargetTime) ||
      !ParseInt(values["saved"], record.Saved) || record.TargetSize < 0) {
    AError = "a number of the record is not valid";
    return std::nullopt;
  }
  auto map = ParseDdrescueMap(AText.substr(*mapAt), AError);
  if (!map) return std::nullopt;
  if (map->Size != record.TargetSize) {
    AError = "the map covers " + std::to_string(map->Size) + " bytes, the target has " +
             std::to_string(record.TargetSize);
    return std::nullopt;
  }
  record.Map = std::move(*map);
  record.Id = DamageRecordId(record.Target);
  return record;
}

bool ReadTargetStamp(const fs::path& ATarget, std::int64_t& ASize, std::int64_t& ATime,
                     std::string& AError) {
  std::error_code ec;
  const auto status = fs::status(ATarget, ec);
  if (!ec && !fs::is_regular_file(status)) ec = std::make_error_code(std::errc::invalid_argument);
  const auto size = ec ? 0 : fs::file_size(ATarget, ec);
  const auto time = ec ? fs::file_time_type{} : fs::last_write_time(ATarget, ec);
  if (ec) {
    AError = ec == std::errc::invalid_argument ? "not a regular file" : ec.message();
    return false;
  }
  ASize = static_cast<std::int64_t>(size);
  ATime = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return true;
}

fs::path DamageRecordsFolder(const fs::path& ADataFolder) { return ADataFolder / "Damage records"; }

TDamageStore::TDamageStore(fs::path AFolder, std::size_t AMaxRecords)
    : FFolder(std::move(AFolder)), FMaxRecords(std::max<std::size_t>(AMaxRecords, 1)) {}

fs::path TDamageStore::PathOf(const std::string& AId) const {
  if (IsRecordId(AId)) return FFolder / (AId + kRecordExtension);
  return AId;  // the path of a record file
}

std::vector<TDamageRecord> TDamageStore::List(std::vector<std::string>* AErrors) const {
  std::vector<TDamageRecord> records;
  std::error_code ec;
  fs::directory_iterator it(FFolder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& file = it->path();
    if (file.extension() != kRecordExtension || !IsRecordId(file.stem().string())) continue;
    std::string error;
    auto record = Load(file.string(), error);
    if (record)
      records.push_back(std::move(*record));
    else if (AErrors)
      AErrors->push_back(error);
  }
  std::sort(
      records.begin(), records.end(), [](const TDamageRecord& ALeft, const TDamageRecord& ARight) {
        return ALeft.Saved != ARight.Saved ? ALeft.Saved < ARight.Saved : ALeft.Id < ARight.Id;
      });
  return records;
}

std::optional<TDamageRecord> TDamageStore::Load(const std::string& AId, std::string& AError) const {
  const fs::path path = PathOf(AId);
  std::string text;
  std::string why;
  switch (platform::ReadRegularFile(path, kMaxRecordBytes, text, why)) {
    case platform::ReadFileStatus::Read:
      break;
    case platform::ReadFileStatus::Missing:
      AError = "no damage record " + Quoted(path);
      return std::nullopt;
    case platform::ReadFileStatus::NotRegular:
      AError = "the damage record " + Quoted(path) + " is not a regular file";
      return std::nullopt;
    case platform::ReadFileStatus::TooLarge:
      AError = "the damage record " + Quoted(path) + " is too large";
      return std::nullopt;
    case platform::ReadFileStatus::Failed:
      AError = "cannot read the damage record " + Quoted(path) + ": " + why;
      return std::nullopt;
  }
  auto record = ParseDamageRecord(text, why);
  if (!record) {
    AError = "the damage record " + Quoted(path) + " is not valid: " + why;
    return std::nullopt;
  }
  return record;
}

bool TDamageStore::Save(TDamageRecord& ARecord, std::string& AError) {
  ARecord.Id = DamageRecordId(ARecord.Target);
  if (ARecord.Saved == 0) ARecord.Saved = NowSeconds();
  std::string reason;
  if (!platform::ForceDirectories(FFolder, reason)) {
    AError = "cannot create the folder " + Quoted(FFolder) + ": " + reason;
    return false;
  }
  const fs::path path = PathOf(ARecord.Id);
  if (!platform::ReplaceFile(path, FormatDamageRecord(ARecord), reason)) {
    AError = "cannot write the damage record " + Quoted(path) + ": " + reason;
    return false;
  }
  // The cap: the oldest others go first.
  auto records = List();
  std::size_t count = records.size();
  for (const auto& old : records) {
    if (count <= FMaxRecords) break;
    if (old.Id == ARecord.Id) continue;
    std::string ignored;
    if (Discard(old.Id, ignored)) --count;
  }
  return true;
}

bool TDamageStore::Discard(const std::string& AId, std::string& AError) {
  const fs::path path = PathOf(AId);
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) {
    AError = "cannot remove the damage record " + Quoted(path) + ": " + ec.message();
    return false;
  }
  return true;
}

std::size_t TDamageStore::ClearOlderThan(std::chrono::system_clock::time_point ABefore) {
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(ABefore.time_since_epoch()).count();
  std::size_t gone = 0;
  for (const auto& record : List()) {
    std::string ignored;
    if (record.Saved < before && Discard(record.Id, ignored)) ++gone;
  }
  return gone;
}

TDamageRecorder::TDamageRecorder(TDamageStore AStore, TDiscIdentity ADisc, fs::path ADiscRoot)
    : FStore(std::move(AStore)), FDisc(std::move(ADisc)), FDiscRoot(std::move(ADiscRoot)) {}

void TDamageRecorder::FileSaved(const fs::path& ASource, const fs::path& ATarget,
                                const TFileSaveReport& AReport) noexcept {
  try {
    std::error_code ec;
    fs::path target = fs::absolute(ATarget, ec);
    if (ec) target = ATarget;
    std::string error;
    if (AReport.ZeroRanges.empty()) {
      // Saved whole: an earlier record of this target no longer holds.
      if (!FStore.Discard(DamageRecordId(target), error)) {
        const std::lock_guard lock(FLock);
        FErrors.push_back(error);
      }
      return;
    }
    TDamageRecord record;
    record.Disc = FDisc;
    record.Target = target;
    // The path on the disc; a source outside the disc's root keeps its own.
    const fs::path below = ASource.lexically_relative(FDiscRoot);
    record.DiscPath = below.empty() || *below.begin() == ".." ? ASource : below;
    bool saved = ReadTargetStamp(target, record.TargetSize, record.TargetTime, error);
    if (saved) {
      record.Map = {.Size = record.TargetSize, .Unreadable = AReport.ZeroRanges};
      saved = FStore.Save(record, error);
    } else {
      error = "cannot keep a damage record of " + Quoted(target) + ": " + error;
    }
    if (!saved) {
      const std::lock_guard lock(FLock);
      FErrors.push_back(error);
    }
  } catch (const std::exception&) {
    // Out of memory: the file is saved all the same, only its record is missing.
  }
}

std::vector<std::string> TDamageRecorder::Errors() const {
  const std::lock_guard lock(FLock);
  return FErrors;
}
