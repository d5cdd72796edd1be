// velmora-cli copy SOURCE TARGET [--events] [--progress] [--map MAPFILE]
// [--no-record]: copies one file as the recovery wizard does, zeros in place
// of unreadable sectors, and keeps a damage record of a file saved with zeros
// (for "velmora-cli retry") unless --no-record. --progress prints the
// position and speed on standard error at most once a second. With
// --device DEVICE the source is a path on the ISO 9660 disc or image DEVICE,
// not mounted. With --map the damage is written as a GNU ddrescue mapfile;
// given an existing map and target, only the map's unreadable areas are read
// again and both are brought up to date.

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Command.h"
#include "CopyMapFile.h"
#include "DiscFileOpener.h"
#include "engine/DamageRecords.h"
#include "engine/uDiskUtils.h"
#include "platform/MountTable.h"
#include "support/uFunctions.h"

namespace {

const char* EventName(TFileSaveEventType event) {
  switch (event) {
    case fseStartList:
      return "fseStartList";
    case fseStartFile:
      return "fseStartFile";
    case fseEndList:
      return "fseEndList";
    case fseEndFile:
      return "fseEndFile";
    case fseProgress:
      return "fseProgress";
  }
  return "?";
}

const char* ModeName(TFileSaveCancelMode mode) {
  switch (mode) {
    case fscNormal:
      return "fscNormal";
    case fscSkip:
      return "fscSkip";
    case fscCancel:
      return "fscCancel";
    case fscError:
      return "fscError";
  }
  return "?";
}

// The word of the restore log for a result.
const char* OutcomeWord(TFileSaveCancelMode mode) {
  switch (mode) {
    case fscNormal:
      return "saved";
    case fscSkip:
      return "skipped";
    case fscCancel:
      return "canceled";
    case fscError:
      return "not saved";
  }
  return "?";
}

// " (3 unreadable sectors filled with zeros)" after "saved"; nothing when
// every sector was read.
std::string DamageNote(TFileSaveCancelMode result, const TFileSaveReport& report) {
  const auto sectors = report.UnreadableSectors();
  if (result != fscNormal || sectors == 0) return {};
  return " (" + std::to_string(sectors) +
         (sectors == 1 ? " unreadable sector" : " unreadable sectors") + " filled with zeros)";
}

int Usage() {
  return cli::Fail(
      "usage: velmora-cli copy SOURCE TARGET [--events] [--progress] [--map MAPFILE] "
      "[--no-record]\n"
      "       velmora-cli copy --device DEVICE PATH-ON-DISC TARGET [--events] [--progress] "
      "[--map MAPFILE]");
}

// Reads the unreadable areas of an existing map again into the existing
// target; the map's size must be the target's.
TFileSaveCancelMode Retry(const std::filesystem::path& source, const std::filesystem::path& target,
                          const std::filesystem::path& mapFile, TFileSaveReport& report) {
  auto map = cli::ReadMapFile(mapFile, report.Error);
  if (!map) return fscError;
  std::error_code ec;
  const auto targetSize = static_cast<std::int64_t>(std::filesystem::file_size(target, ec));
  if (ec || map->Size != targetSize) {
    report.Error = "the map \"" + mapFile.string() + "\" covers " + std::to_string(map->Size) +
                   " bytes, the target has " + (ec ? ec.message() : std::to_string(targetSize));
    return fscError;
  }
  return BadFileRestorator::RetryRanges(source, target, map->Unreadable, report);
}

// The position and the speed since the last line, on standard error, at most
// once a second: "position 12582912 of 268435456 bytes (4%), 4.19 MB/s".
class TProgressLines {
 public:
  void Start(std::int64_t ASize) {
    FSize = ASize;
    FLast = std::chrono::steady_clock::now();
  }
  void Advance(std::int64_t ABytes) {
    FPosition += ABytes;
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> elapsed = now - FLast;
    if (elapsed < std::chrono::seconds(1)) return;
    const auto perSecond =
        static_cast<std::int64_t>(static_cast<double>(FPosition - FLastPosition) / elapsed.count());
    std::cerr << "position " << FPosition << " of " << FSize << " bytes ("
              << (FSize > 0 ? FPosition * 100 / FSize : 100) << "%), " << FormatSize(perSecond, ".")
              << "/s" << std::endl;
    FLast = now;
    FLastPosition = FPosition;
  }

 private:
  std::int64_t FSize = 0, FPosition = 0, FLastPosition = 0;
  std::chrono::steady_clock::time_point FLast;
};

// A recorder of damage for a source on a mounted disc; nullptr when the
// source's disc cannot be told (no drive, no readable volume).
std::shared_ptr<TDamageRecorder> RecorderFor(const std::filesystem::path& source) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(source, ec);
  if (ec) return nullptr;
  const auto mount = platform::MountHolding(platform::ReadMountTable(), absolute);
  if (!mount) return nullptr;
  const std::string drive = mount->mountPoint.string();
  auto identity = ReadDiscIdentity(platform::SystemDriveTable(), drive);
  if (identity.FileSystem.empty()) return nullptr;
  return std::make_shared<TDamageRecorder>(TDamageStore(DamageRecordsFolder(ProductDataFolder)),
                                           std::move(identity), drive);
}

// Copies with the copier's current opener; with `events`, one tab-separated
// line per event and then one line saying how the source was read.
TFileSaveCancelMode Copy(const std::filesystem::path& source, const std::filesystem::path& target,
                         bool events, bool progress, std::shared_ptr<IDamageSink> damage,
                         TFileSaveReport& report) {
  platform::ReadPath path{};
  bool opened = false;
  TProgressLines lines;
  TFileSaveProc proc;
  if (events || progress) {
    proc = [&opened, &lines, events, progress](TFileSaveEventType e,
                                               const std::filesystem::path& name, std::int64_t size,
                                               TFileSaveCancelMode& mode) {
      if (events)
        std::cout << EventName(e) << '\t' << name.string() << '\t' << size << '\t' << ModeName(mode)
                  << '\n';
      if (e == fseStartFile) opened = true;
      if (progress && e == fseStartFile) lines.Start(size);
      if (progress && e == fseProgress) lines.Advance(size);
    };
  }
  TRestoratorIo io = TRestoratorIo::Current();
  io.Damage = std::move(damage);
  const auto result = BadFileRestorator::SaveFile(source, target, proc, io, &path, &report);
  // Once, after the copy: a reader may fall back to another path while reading.
  if (opened && events) std::cout << "read path\t" << platform::ReadPathText(path) << '\n';
  return result;
}

int RunCopy(const std::vector<std::string>& args) {
  bool events = false;
  bool progress = false;
  bool record = true;
  std::optional<std::string> device;
  std::optional<std::filesystem::path> mapFile;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--events") {
      events = true;
    } else if (args[i] == "--progress") {
      progress = true;
    } else if (args[i] == "--no-record") {
      record = false;
    } else if (args[i] == "--map") {
      if (mapFile || i + 1 == args.size()) return Usage();
      mapFile = args[++i];
    } else if (args[i] == "--device") {
      if (device || i + 1 == args.size()) return Usage();
      device = args[++i];
    } else {
      names.push_back(args[i]);
    }
  }
  if (names.size() != 2) return Usage();

  const std::filesystem::path target = names[1];
  if (mapFile) {
    // Of a disc file read by extents, the device or image is the file the
    // map must not replace.
    std::string error;
    if (!cli::CheckMapFile(*mapFile, std::filesystem::path(device ? *device : names[0]), target,
                           error)) {
      std::cerr << "velmora-cli: " << error << '\n';
      std::cout << OutcomeWord(fscError) << '\n';
      return 1;
    }
  }

  TFileSaveCancelMode result;
  TFileSaveReport report;
  bool reasonGiven = false;
  const bool retry =
      mapFile && std::filesystem::exists(*mapFile) && std::filesystem::exists(target);
  // A file of an unmounted disc has no drive to find it in again: no record.
  std::shared_ptr<TDamageRecorder> recorder =
      record && !device && !retry ? RecorderFor(names[0]) : nullptr;
  const auto copyOrRetry = [&](const std::filesystem::path& source) {
    return retry ? Retry(source, target, *mapFile, report)
                 : Copy(source, target, events, progress, recorder, report);
  };
  if (device) {
    // The file is read at its extents on the device or image, by the same
    // copier; its events name it "DEVICE:PATH-ON-DISC".
    cli::DiscFileOpener opener(*device, names[0]);
    ScopedRestoratorIo io(&opener);
    result = copyOrRetry(opener.SourceName());
    if (!opener.WhyNot().empty()) {
      std::cerr << "velmora-cli: cannot read " << opener.SourceName().string() << ": "
                << opener.WhyNot() << '\n';
      reasonGiven = true;
    }
  } else {
    result = copyOrRetry(names[0]);
  }
  std::string mapError;
  if (mapFile && result == fscNormal &&
      !cli::WriteMapFile(
          *mapFile,
          {static_cast<std::int64_t>(std::filesystem::file_size(target)), report.ZeroRanges},
          mapError)) {
    std::cerr << "velmora-cli: " << mapError << '\n';
    result = fscError;
    reasonGiven = true;
  }
  if (recorder)
    for (const auto& error : recorder->Errors()) std::cerr << "velmora-cli: " << error << '\n';
  if (result == fscError && !reasonGiven)
    std::cerr << "velmora-cli: " << (report.Error.empty() ? "the copy failed" : report.Error)
              << '\n';
  std::cout << OutcomeWord(result) << DamageNote(result, report) << '\n';
  return result == fscNormal ? 0 : 1;
}

const cli::CommandRegistration registration{{
    "copy",
    "  copy SOURCE TARGET [--events] [--progress] [--map MAPFILE] [--no-record]\n"
    "                                copy one file, zeros for unreadable sectors; prints saved,\n"
    "                                skipped, canceled or not saved. --map writes a GNU ddrescue\n"
    "                                mapfile; with an existing map and target it reads only the\n"
    "                                map's unreadable areas again. A file saved with zeros from\n"
    "                                a mounted disc gets a damage record for retry (not with\n"
    "                                --no-record). --progress prints position and speed on\n"
    "                                standard error at most once a second\n"
    "  copy --device DEVICE PATH-ON-DISC TARGET [--events] [--progress] [--map MAPFILE]\n"
    "                                the same for a file of an unmounted ISO 9660 disc or\n"
    "                                image, read at its extents on DEVICE (a device or image)",
    RunCopy,
}};

}  // namespace
