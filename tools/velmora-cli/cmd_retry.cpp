// velmora-cli retry RECORD|--all [--attempts N] [--speed X] [--drive DRIVE]:
// reads again only the zero-filled sectors of files saved with damage, from
// their disc in whichever drive holds it now, and prints one line per file as
// the restore log does. --list shows the records, --discard and
// --clear-older remove them.

#include <charconv>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "Command.h"
#include "engine/DamageRetry.h"
#include "support/uFunctions.h"

namespace {

// The four accepted forms. Usage writes them to stderr through cli::Fail.
constexpr const char* kUsage =
    "usage: velmora-cli retry RECORD|--all [--attempts N] [--speed X] [--drive DRIVE]\n"
    "       velmora-cli retry --list\n"
    "       velmora-cli retry --discard RECORD|--all\n"
    "       velmora-cli retry --clear-older DAYS";

// Returns 1, but Parse ignores the result and returns nothing instead.
int Usage() { return cli::Fail(kUsage); }

// The whole text must be one base-10 int within [AMin, AMax]. from_chars refuses blanks and "+"
// and accepts "-". "3x" fails because end stops early, "" fails, and overflow fails through ec.
std::optional<int> Number(const std::string& AText, int AMin, int AMax) {
  int value = 0;
  const auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  if (ec != std::errc() || end != AText.data() + AText.size() || value < AMin || value > AMax)
    return std::nullopt;
  return value;
}

// Collected by Parse. Options is passed unchanged to TDamageRetry::Run.
struct TRetryArguments {
  bool All = false, List = false, Discard = false;
  std::optional<int> ClearOlderDays;
  std::optional<std::string> Record, Drive;
  TRetryOptions Options;
};

// Nothing when the arguments make no command; the usage is printed then.
std::optional<TRetryArguments> Parse(const std::vector<std::string>& AArgs) {
  // An option that takes a value consumes the next argument. If that option is last, it falls
  // through to the final branch and the usage is printed. --drive, --clear-older and the record
  // may appear once each; --attempts and --speed may repeat, and the last one counts.
  TRetryArguments parsed;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    const bool hasValue = i + 1 < AArgs.size();
    if (arg == "--all") {
      parsed.All = true;
    } else if (arg == "--list") {
      parsed.List = true;
    } else if (arg == "--discard") {
      parsed.Discard = true;
    } else if (arg == "--attempts" && hasValue) {
      const auto n = Number(AArgs[++i], kMinRetryAttempts, kMaxRetryAttempts);
      if (!n) {
        cli::Fail("--attempts takes a number from " + std::to_string(kMinRetryAttempts) + " to " +
                  std::to_string(kMaxRetryAttempts));
        return std::nullopt;
      }
      parsed.Options.Attempts = *n;
    } else if (arg == "--speed" && hasValue) {
      const auto n = Number(AArgs[++i], 1, 255);
      if (!n) {
        cli::Fail("--speed takes a read speed from 1 to 255 (times the disc's single speed)");
        return std::nullopt;
      }
      parsed.Options.Speed = *n;
    } else if (arg == "--drive" && hasValue && !parsed.Drive) {
      parsed.Drive = AArgs[++i];
    } else if (arg == "--clear-older" && hasValue && !parsed.ClearOlderDays) {
      parsed.ClearOlderDays = Number(AArgs[++i], 0, 100000);
      if (!parsed.ClearOlderDays) {
        cli::Fail("--clear-older takes a number of days");
        return std::nullopt;
      }
    } else if (!arg.starts_with("--") && !parsed.Record) {
      parsed.Record = arg;
    } else {
      Usage();
      return std::nullopt;
    }
  }
  // Exactly one mode is allowed: list, clear-older, or the record-based retry or discard.
  // Record-based modes also need exactly one of --all and RECORD. "--discard" alone gives All ==
  // has Record (both false), and "--all R" gives both true; either prints the usage. --attempts,
  // --speed and --drive are not checked against the mode.
  const int modes = int(parsed.List) + int(parsed.ClearOlderDays.has_value()) +
                    int(parsed.Discard || parsed.All || parsed.Record.has_value());
  if (modes != 1 ||
      (!parsed.List && !parsed.ClearOlderDays && parsed.All == parsed.Record.has_value())) {
    Usage();
    return std::nullopt;
  }
  return parsed;
}

// Prints one tab-separated line per readable record: id, path on the disc, disc text, sector count
// and target. Folder files that are not records are reported afterwards and make the exit code 1.
int List(const TDamageStore& AStore) {
  std::vector<std::string> errors;
  for (const auto& record : AStore.List(&errors)) {
    const auto sectors = record.MissingSectors();
    std::cout << record.Id << '\t' << record.DiscPath.string() << '\t' << DiscText(record.Disc)
              << '\t' << sectors << (sectors == 1 ? " unreadable sector" : " unreadable sectors")
              << '\t' << record.Target.string() << '\n';
  }
  for (const auto& error : errors) std::cerr << "velmora-cli: " << error << '\n';
  return errors.empty() ? 0 : 1;
}

// A drive that cannot be asked: the speed request is refused with the reason.
class TUnreachableDriveSpeed final : public platform::IDriveSpeed {
 public:
  explicit TUnreachableDriveSpeed(std::string AWhy) : FWhy(std::move(AWhy)) {}
  // Ignores the requested speed and always fails with the stored reason, so the retry can report
  // why no speed was set.
  bool SetReadSpeed(int, std::string& AError) override {
    AError = FWhy;
    return false;
  }

 private:
  std::string FWhy;
};

// Retries the records of one disc from the drive ADrive (none: no drive
// holds the disc, and every record is refused unread).
bool RetryFrom(TDamageStore& AStore, const std::vector<TDamageRecord>& ARecords,
               const std::optional<std::string>& ADrive, const TRetryOptions& AOptions) {
  auto& table = platform::SystemDriveTable();
  // With no drive, an empty identity is passed to Run.
  const TDiscIdentity inDrive = ADrive ? ReadDiscIdentity(table, *ADrive) : TDiscIdentity{};
  std::unique_ptr<platform::IDriveSpeed> speed;
  // Starts as the no-drive reason; OpenDriveSpeed may replace it with its own reason when it
  // fails.
  std::string speedError = "no drive holds the disc";
  // A speed is requested only when a drive is known and Speed is above 0. In every other case the
  // unreachable object carries speedError.
  if (ADrive && AOptions.Speed > 0) speed = platform::OpenDriveSpeed(*ADrive, speedError);
  if (!speed) speed = std::make_unique<TUnreachableDriveSpeed>(speedError);
  // speed.get() is borrowed; the unique_ptr lives until RetryFrom returns, past retry's last use.
  TDamageRetry retry(AStore, platform::SystemUnbufferedOpener(), platform::SystemTargetCreator(),
                     speed.get());
  const auto summary =
      retry.Run(ARecords, ADrive ? std::filesystem::path(*ADrive) : std::filesystem::path(),
                inDrive, AOptions);
  // True only when every file's result is Complete; an empty summary counts as complete.
  bool complete = true;
  for (const auto& file : summary.Files) {
    std::cout << file.Line() << '\n';
    complete = complete && file.Result == TRetryResult::Complete;
  }
  if (!summary.SpeedNote.empty()) std::cout << summary.SpeedNote << '\n';
  return complete;
}

int RunRetry(const std::vector<std::string>& AArgs) {
  const auto args = Parse(AArgs);
  if (!args) return 1;
  // The folder lies under ProductDataFolder, which main sets up before any command runs.
  TDamageStore store(DamageRecordsFolder(ProductDataFolder));
  if (args->List) return List(store);
  if (args->ClearOlderDays) {
    // DAYS times 24 hours before now; 0 clears every record saved before this moment.
    const auto gone = store.ClearOlderThan(std::chrono::system_clock::now() -
                                           std::chrono::hours(24) * *args->ClearOlderDays);
    std::cout << gone << (gone == 1 ? " record" : " records") << " cleared\n";
    return 0;
  }

  std::vector<TDamageRecord> records;
  std::vector<std::string> errors;
  if (args->All) {
    // Unreadable records go to errors; they are printed below and do not stop the others.
    records = store.List(&errors);
  } else {
    std::string error;
    auto record = store.Load(*args->Record, error);
    // A single named record that fails to load ends the command.
    if (!record) return cli::Fail(error);
    records.push_back(std::move(*record));
  }
  for (const auto& error : errors) std::cerr << "velmora-cli: " << error << '\n';

  if (args->Discard) {
    bool ok = errors.empty();
    for (const auto& record : records) {
      std::string error;
      // cli::Fail prints and returns 1, so ok becomes false, and the remaining records are still
      // discarded.
      if (!store.Discard(record.Id, error)) ok = !cli::Fail(error);
    }
    return ok ? 0 : 1;
  }
  if (records.empty()) {
    std::cout << "no damaged files to retry\n";
    return errors.empty() ? 0 : 1;
  }

  // Load errors make the exit code 1 even when every retry completes.
  bool complete = errors.empty();
  if (args->Drive) {
    // With --drive, every record goes to that one drive in one run, whatever its disc. RetryFrom
    // comes first in the && so it runs even when complete is already false.
    complete = RetryFrom(store, records, args->Drive, args->Options) && complete;
  } else {
    // Each disc from the drive that holds it now, in the records' order.
    std::vector<std::pair<TDiscIdentity, std::vector<TDamageRecord>>> discs;
    for (auto& record : records) {
      auto it = std::find_if(discs.begin(), discs.end(),
                             [&record](const auto& ADisc) { return ADisc.first == record.Disc; });
      if (it == discs.end()) it = discs.insert(discs.end(), {record.Disc, {}});
      it->second.push_back(std::move(record));
    }
    // RetryFrom stands first in the && so every disc is tried even after one fails.
    for (const auto& [disc, ofDisc] : discs)
      complete = RetryFrom(store, ofDisc, FindDiscDrive(platform::SystemDriveTable(), disc),
                           args->Options) &&
                 complete;
  }
  return complete ? 0 : 1;
}

// Built during static initialization; main's help prints its usage text.
const cli::CommandRegistration registration{{
    "retry",
    "  retry RECORD|--all [--attempts N] [--speed X] [--drive DRIVE]\n"
    "                                read again only the zero-filled sectors of damaged files\n"
    "                                (a record of --list, or all), N attempts each (1..20, 3);\n"
    "                                the disc is found in any drive, or read from DRIVE (its\n"
    "                                mount point); X asks the drive for X-times speed\n"
    "  retry --list | --discard RECORD|--all | --clear-older DAYS\n"
    "                                list the damaged files' records, or remove them",
    RunRetry,
}};

}  // namespace
