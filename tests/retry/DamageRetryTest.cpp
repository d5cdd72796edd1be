// The retry of damaged files over an in-process disc whose sectors fail a
// chosen number of times: what it reads (only the zero-filled sectors, each
// at most the chosen number of times), what it writes, the records, the
// outcome lines, the refusals, the drive's speed and cancel.

#include <gtest/gtest.h>

#include <algorithm>

#include "FaultInjector.h"
#include "FuseDisc.h"
#include "TempDir.h"
#include "engine/DamageRetry.h"

namespace {

namespace fs = std::filesystem;
using recovery_test::SameBytes;
using recovery_test::SectorPattern;
using recovery_test::WithZeroSectors;
using testsupport::FaultInjector;
using testsupport::TempDir;

// Sector size in bytes; every offset and length in these tests is a multiple of it except the
// file's tail.
constexpr std::int64_t kSector = 2048;
constexpr std::int64_t kFileSectors = 40;
// 40 × 2048 − 300 = 81620 bytes, so sector 39, the last, holds only 1748 bytes, and any record of
// it ends there rather than at a full sector.
constexpr std::int64_t kFileBytes = kFileSectors * kSector - 300;  // a partial last sector
// The identity every saved record carries; a retry given another identity is refused, and its text
// shows 700000000 bytes as "700.00 MB", in decimal megabytes.
const TDiscIdentity kDisc{
    .Label = "HOLIDAY", .FileSystem = "iso9660", .Serial = 0xCAFE, .TotalBytes = 700000000};

// A bad sector of the disc: Heals is how many reads of the retry still fail
// (-1: it never reads).
struct BadSpot {
  // Index of the sector within the file, counted from 0 in 2048-byte units.
  std::int64_t Sector = 0;
  int Heals = -1;
};

// Read speed requests with the disc's read count at the time of each call.
class FakeDriveSpeed : public platform::IDriveSpeed {
 public:
  // With ARefuses true, every request fails with a fixed system-style reason, which exercises the
  // path where the retry keeps the drive's own speed.
  FakeDriveSpeed(const FaultInjector& ADisc, bool ARefuses) : FDisc(ADisc), FRefuses(ARefuses) {}
  // Logs the call before answering, so a refused request is still counted; the read count is taken
  // from beach.raw only, the file these speed tests retry.
  bool SetReadSpeed(int ASpeed, std::string& AError) override {
    Calls.push_back({ASpeed, FDisc.TotalReads("/disc/Photos/beach.raw")});
    if (FRefuses) AError = "Invalid argument";
    return !FRefuses;
  }
  // Each pair is the asked speed and beach.raw's total reads when it was asked, so the order of
  // speed calls against reads can be checked.
  std::vector<std::pair<int, int>> Calls;  // speed, reads so far

 private:
  const FaultInjector& FDisc;
  bool FRefuses;
};

// Saves files of a disc with bad sectors through the recorder, then retries
// them. The disc's sectors fail as many times as the save tries them (found
// by a save over a disc where they never read) plus their Heals.
class DamageRetryTest : public testing::Test {
 protected:
  // Returns the target path; the file's bytes are a sector pattern kept in FBytes so later checks
  // can rebuild the expected content.
  fs::path Save(const std::string& AName, const std::vector<BadSpot>& ABad) {
    const std::string source = "/disc/" + AName;
    FBytes[AName] = SectorPattern(kFileBytes);
    std::vector<testsupport::BadSector> never;
    // On the probe disc every bad sector never reads, so the probe save shows how many times the
    // save itself tries each one.
    for (const auto& spot : ABad) never.push_back({spot.Sector, -1});
    FaultInjector probe;
    probe.AddFile(source, FBytes[AName], never);
    // The probe save's output is thrown away with this folder; only its attempt counts matter.
    TempDir scratch;
    {
      // The braces end the scoped I/O override right after the probe save; the recorded save below
      // passes its own io instead.
      ScopedRestoratorIo io(&probe);
      BadFileRestorator::SaveFile(source, scratch / "x", {});
    }
    // Each healing sector fails the save's tries plus Heals more. If the save tries sector 39
    // three times and Heals is 1, it fails four reads, so the retry's first attempt fails and its
    // second reads.
    std::vector<testsupport::BadSector> bad;
    for (const auto& spot : ABad)
      bad.push_back(
          {spot.Sector, spot.Heals < 0 ? -1 : probe.Attempts(source, spot.Sector) + spot.Heals});
    FDisc.AddFile(source, FBytes[AName], bad);

    // The recorder stores what the save leaves unreadable in FStore, under the identity kDisc and
    // with paths relative to "/disc".
    auto recorder = std::make_shared<TDamageRecorder>(FStore, kDisc, "/disc");
    const TRestoratorIo io{
        .Opener = &FDisc, .TargetCreator = nullptr, .RunSectors = 32, .Damage = recorder};
    const fs::path target = FOut / AName;
    EXPECT_EQ(BadFileRestorator::SaveFile(source, target, {}, io), fscNormal);
    EXPECT_TRUE(recorder->Errors().empty());
    // Attempts per sector after the save, kept as a baseline so RetryAttempts counts only the
    // retry's reads.
    for (std::int64_t s = 0; s < kFileSectors; ++s)
      FSaveAttempts[AName].push_back(FDisc.Attempts(source, s));
    return target;
  }

  // The disc's read attempts of a sector since the save.
  int RetryAttempts(const std::string& AName, std::int64_t ASector) const {
    // at() throws if AName was never saved, since there is no baseline for it.
    return FDisc.Attempts("/disc/" + AName, ASector) -
           FSaveAttempts.at(AName)[static_cast<std::size_t>(ASector)];
  }

  // By default it retries the disc that was saved, with no drive speed object, no event callback
  // and no cancel flag.
  TRetrySummary Retry(const TRetryOptions& AOptions, platform::IDriveSpeed* ASpeed = nullptr,
                      const TDiscIdentity& AInDrive = kDisc, const TRetryProc& AProc = {},
                      const std::atomic<bool>* ACancel = nullptr) {
    TDamageRetry retry(FStore, FDisc, platform::SystemTargetCreator(), ASpeed);
    // Retries every record now in the store, resolving their disc paths under "/disc".
    return retry.Run(FStore.List(), "/disc", AInDrive, AOptions, AProc, ACancel);
  }

  // One outcome line per retried file, in the summary's order.
  std::vector<std::string> Lines(const TRetrySummary& ASummary) {
    std::vector<std::string> lines;
    for (const auto& file : ASummary.Files) lines.push_back(file.Line());
    return lines;
  }

  // FData must stay declared before FStore, which is built from its path during member
  // initialisation.
  TempDir FData, FOut;
  TDamageStore FStore{FData.path()};
  // The damaged disc shared by the save and the retry; its attempt counters run across both.
  FaultInjector FDisc;
  std::map<std::string, std::string> FBytes;
  std::map<std::string, std::vector<int>> FSaveAttempts;
  // Out parameter for FStore.Load's error text.
  std::string FError;
};

// One retry case on beach.raw: its bad sectors, the attempts option, the expected outcome line and
// the sectors still zero-filled afterwards.
struct RetryRow {
  const char* Name;
  std::vector<BadSpot> Bad;
  int Attempts = 3;
  std::string Line;                           // after "Photos/beach.raw : "
  std::vector<std::int64_t> StillZeros = {};  // sectors left filled with zeros
};

// Lets gtest print a row by its name instead of as raw bytes.
void PrintTo(const RetryRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class RetryTable : public DamageRetryTest, public testing::WithParamInterface<RetryRow> {};

TEST_P(RetryTable, ReadsOnlyTheZeroFilledSectorsWritesWhatItReadsAndKeepsTheRest) {
  const RetryRow& row = GetParam();
  const fs::path target = Save("Photos/beach.raw", row.Bad);
  // Speed 0 asks for no drive speed, so SpeedNote must stay empty.
  const auto summary = Retry({.Attempts = row.Attempts, .Speed = 0});

  EXPECT_EQ(Lines(summary), std::vector<std::string>{"Photos/beach.raw : " + row.Line});
  EXPECT_TRUE(summary.SpeedNote.empty());
  // The target must hold every original byte except in the sectors still zero-filled.
  EXPECT_TRUE(SameBytes(testsupport::ReadFileBytes(target),
                        WithZeroSectors(FBytes["Photos/beach.raw"], row.StillZeros)));
  const auto records = FStore.List();
  // A fully recovered file has its record removed; one with sectors left keeps a single record
  // listing only those.
  if (row.StillZeros.empty()) {
    EXPECT_TRUE(records.empty());
  } else {
    ASSERT_EQ(records.size(), 1u);
    std::vector<TByteRange> expected;
    for (const auto s : row.StillZeros)
      AppendJoined(expected, s * kSector, std::min(kSector, kFileBytes - s * kSector));
    EXPECT_EQ(records[0].Map.Unreadable, expected);
    std::int64_t size = 0, time = 0;
    std::string error;
    // The record's TargetTime must match the target as the retry left it, so the rewritten file
    // does not look changed to a later retry.
    ASSERT_TRUE(ReadTargetStamp(target, size, time, error));
    EXPECT_EQ(records[0].TargetTime, time);  // a second retry is not refused
  }
  // Good sectors must not be read again; sectors that never heal within the attempts get exactly
  // Attempts reads; healing sectors get at most Attempts, since reading stops once they read.
  for (std::int64_t s = 0; s < kFileSectors; ++s) {
    const auto spot = std::find_if(row.Bad.begin(), row.Bad.end(),
                                   [s](const BadSpot& ASpot) { return ASpot.Sector == s; });
    if (spot == row.Bad.end())
      EXPECT_EQ(RetryAttempts("Photos/beach.raw", s), 0) << "a good sector read again: " << s;
    else if (spot->Heals < 0 || spot->Heals >= row.Attempts)
      EXPECT_EQ(RetryAttempts("Photos/beach.raw", s), row.Attempts) << "sector " << s;
    else
      EXPECT_LE(RetryAttempts("Photos/beach.raw", s), row.Attempts) << "sector " << s;
  }
}

// In OneOfThreeStillBad sector 1 reads at once, 39 fails once then reads and 17 never reads: 2 of
// 3. In AreaAcrossTheRunGridPartlyBad, 30–31 fall in run 0–31 and 32–33 in run 32–63; 31 and 32
// heal, while 30 and 33 stay bad as two separate ranges.
INSTANTIATE_TEST_SUITE_P(
    Discs, RetryTable,
    testing::Values(
        RetryRow{.Name = "HealedScattered",
                 .Bad = {{.Sector = 1, .Heals = 0},
                         {.Sector = 17, .Heals = 0},
                         {.Sector = 39, .Heals = 0}},
                 .Line = "complete"},
        RetryRow{.Name = "OneOfThreeStillBad",
                 .Bad = {{.Sector = 1, .Heals = 0},
                         {.Sector = 17, .Heals = -1},
                         {.Sector = 39, .Heals = 1}},
                 .Line = "2 of 3 unreadable sectors recovered (1 still filled with zeros)",
                 .StillZeros = {17}},
        RetryRow{.Name = "NoneRecovered",
                 .Bad = {{.Sector = 0, .Heals = -1}},
                 .Line = "0 of 1 unreadable sector recovered (1 still filled with zeros)",
                 .StillZeros = {0}},
        RetryRow{.Name = "ReadOnTheLastOfSevenAttempts",
                 .Bad = {{.Sector = 5, .Heals = 6}},
                 .Attempts = 7,
                 .Line = "complete"},
        RetryRow{.Name = "OneAttemptOnly",
                 .Bad = {{.Sector = 5, .Heals = 1}, {.Sector = 6, .Heals = 0}},
                 .Attempts = 1,
                 .Line = "1 of 2 unreadable sectors recovered (1 still filled with zeros)",
                 .StillZeros = {5}},
        RetryRow{.Name = "TwentyAttemptsNotEnough",
                 .Bad = {{.Sector = 39, .Heals = 20}},
                 .Attempts = 20,
                 .Line = "0 of 1 unreadable sector recovered (1 still filled with zeros)",
                 .StillZeros = {39}},
        RetryRow{.Name = "AreaHealedReadAsOneRun",
                 .Bad = {{.Sector = 8, .Heals = 0},
                         {.Sector = 9, .Heals = 0},
                         {.Sector = 10, .Heals = 0}},
                 .Line = "complete"},
        RetryRow{.Name = "AreaAcrossTheRunGridPartlyBad",
                 .Bad = {{.Sector = 30, .Heals = -1},
                         {.Sector = 31, .Heals = 0},
                         {.Sector = 32, .Heals = 0},
                         {.Sector = 33, .Heals = -1}},
                 .Attempts = 4,
                 .Line = "2 of 4 unreadable sectors recovered (2 still filled with zeros)",
                 .StillZeros = {30, 33}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Sectors 8 to 10 lie in the same 32-sector run and all read at the first try, so the whole retry
// costs exactly one read request.
TEST_F(DamageRetryTest, AHealedAreaCostsOneRequestPerRunOfTheGrid) {
  Save("Photos/beach.raw",
       {{.Sector = 8, .Heals = 0}, {.Sector = 9, .Heals = 0}, {.Sector = 10, .Heals = 0}});
  // Reads so far, including the save's, so that only the retry's are compared.
  const int reads = FDisc.TotalReads("/disc/Photos/beach.raw");
  Retry({});
  EXPECT_EQ(FDisc.TotalReads("/disc/Photos/beach.raw") - reads, 1);
}

TEST_F(DamageRetryTest, AnotherDiscIsRefusedBeforeAnythingIsRead) {
  const fs::path target = Save("Photos/beach.raw", {{.Sector = 1, .Heals = 0}});
  const int reads = FDisc.TotalReads("/disc/Photos/beach.raw");
  const int opens = FDisc.Opens("/disc/Photos/beach.raw");
  FakeDriveSpeed speed(FDisc, false);
  TDiscIdentity other = kDisc;
  // Only the serial differs, which is enough for the identity to count as another disc.
  other.Serial = 0xBEEF;

  // A speed and a speed object are both given, so an empty Calls shows the refusal comes before
  // the drive speed is touched.
  const auto summary = Retry({.Attempts = 3, .Speed = 4}, &speed, other);

  EXPECT_EQ(Lines(summary),
            std::vector<std::string>{"Photos/beach.raw : not retried: its disc HOLIDAY [iso9660, "
                                     "700.00 MB] is not in the drive"});
  // Neither a read nor an open reaches the disc, and the record and the zero-filled sector 1 stay
  // as saved.
  EXPECT_EQ(FDisc.TotalReads("/disc/Photos/beach.raw"), reads);
  EXPECT_EQ(FDisc.Opens("/disc/Photos/beach.raw"), opens);
  EXPECT_TRUE(speed.Calls.empty());
  EXPECT_EQ(FStore.List().size(), 1u);
  EXPECT_TRUE(SameBytes(testsupport::ReadFileBytes(target),
                        WithZeroSectors(FBytes["Photos/beach.raw"], {1})));
}

struct ChangedTargetRow {
  const char* Name;
  // A plain function pointer; the capture-less lambdas in the rows convert to it.
  void (*Change)(const fs::path& ATarget);
};

void PrintTo(const ChangedTargetRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class ChangedTarget : public DamageRetryTest,
                      public testing::WithParamInterface<ChangedTargetRow> {};

TEST_P(ChangedTarget, IsRefusedAndTheOtherFilesAreRetried) {
  // Two saved files, so the refusal of one can be shown not to stop the other.
  const fs::path changed = Save("Photos/beach.raw", {{.Sector = 1, .Heals = 0}});
  const fs::path other = Save("Photos/dunes.raw", {{.Sector = 2, .Heals = 0}});
  GetParam().Change(changed);
  // Bytes after the change, kept to show that the refused retry writes nothing into the target.
  const std::string before = testsupport::ReadFileBytes(changed);
  const int reads = FDisc.TotalReads("/disc/Photos/beach.raw");

  const auto summary = Retry({});

  std::vector<std::string> lines = Lines(summary);
  // Sorted so the check does not depend on the order in which records come from the store.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Photos/beach.raw : not retried: the target \"" +
                                          changed.string() + "\" was changed since it was saved",
                                      "Photos/dunes.raw : complete"}));
  EXPECT_EQ(FDisc.TotalReads("/disc/Photos/beach.raw"), reads);
  EXPECT_EQ(testsupport::ReadFileBytes(changed), before);
  EXPECT_TRUE(SameBytes(testsupport::ReadFileBytes(other), FBytes["Photos/dunes.raw"]));
  // dunes.raw was completed, so its record is gone; only the refused file's record stays, still
  // naming its target.
  ASSERT_EQ(FStore.List().size(), 1u);
  EXPECT_EQ(FStore.List()[0].Target, changed);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedTarget,
    testing::Values(ChangedTargetRow{.Name = "Grown",
                                     .Change =
                                         [](const fs::path& ATarget) {
                                           // Grows the file by one byte but restores its write
                                           // time, so only the size shows the change.
                                           const auto time = fs::last_write_time(ATarget);
                                           fs::resize_file(ATarget, fs::file_size(ATarget) + 1);
                                           fs::last_write_time(ATarget, time);
                                         }},
                    ChangedTargetRow{.Name = "Touched",
                                     .Change =
                                         [](const fs::path& ATarget) {
                                           // Moves the write time 5 s back without touching the
                                           // size, so only the time shows the change.
                                           fs::last_write_time(ATarget,
                                                               fs::last_write_time(ATarget) -
                                                                   std::chrono::seconds(5));
                                         }}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(DamageRetryTest, AMissingTargetIsRefused) {
  const fs::path target = Save("Photos/beach.raw", {{.Sector = 1, .Heals = 0}});
  fs::remove(target);
  const auto summary = Retry({});
  ASSERT_EQ(summary.Files.size(), 1u);
  EXPECT_EQ(summary.Files[0].Result, TRetryResult::Refused);
  // rfind at position 0 is a starts-with test; the rest of the line is the system's reason, which
  // the test leaves open.
  EXPECT_EQ(summary.Files[0].Line().rfind("Photos/beach.raw : not retried: the target \"" +
                                              target.string() + "\" cannot be read: ",
                                          0),
            0u)
      << summary.Files[0].Line();
}

TEST_F(DamageRetryTest, SpeedIsAskedBeforeTheFirstReadAndSetBackAfterTheLast) {
  Save("Photos/beach.raw", {{.Sector = 1, .Heals = 0}, {.Sector = 20, .Heals = -1}});
  // The save's reads; the first speed call must see exactly this count, which shows it came before
  // any retry read.
  const int before = FDisc.TotalReads("/disc/Photos/beach.raw");
  FakeDriveSpeed speed(FDisc, false);
  // With two attempts, sector 1 reads at once and sector 20, which never reads, is tried twice, so
  // retry reads fall between the two speed calls.
  const auto summary = Retry({.Attempts = 2, .Speed = 4}, &speed);
  const int after = FDisc.TotalReads("/disc/Photos/beach.raw");
  EXPECT_GT(after, before);
  // The first call asks for 4x before reading; the second sets the drive back to
  // platform::kMaximumSpeed after the last read.
  EXPECT_EQ(speed.Calls,
            (std::vector<std::pair<int, int>>{{4, before}, {platform::kMaximumSpeed, after}}));
  EXPECT_EQ(summary.SpeedNote, "the drive read at 4x");
}

TEST_F(DamageRetryTest, ADriveThatRefusesTheSpeedIsRetriedAtItsOwnAndSaysSo) {
  const fs::path target = Save("Photos/beach.raw", {{.Sector = 1, .Heals = 0}});
  FakeDriveSpeed speed(FDisc, true);
  // The refusal's reason goes into SpeedNote, and the retry still reads sector 1 and completes.
  const auto summary = Retry({.Attempts = 3, .Speed = 2}, &speed);
  EXPECT_EQ(speed.Calls.size(), 1u);  // nothing to set back
  EXPECT_EQ(summary.SpeedNote, "the drive kept its own speed (Invalid argument)");
  EXPECT_EQ(Lines(summary), std::vector<std::string>{"Photos/beach.raw : complete"});
  EXPECT_TRUE(SameBytes(testsupport::ReadFileBytes(target), FBytes["Photos/beach.raw"]));
}

TEST_F(DamageRetryTest, NoSpeedAskedLeavesTheDriveAlone) {
  Save("Photos/beach.raw", {{.Sector = 1, .Heals = 0}});
  FakeDriveSpeed speed(FDisc, false);
  // Default options ask for no speed, so no call reaches the drive and no note is given.
  EXPECT_TRUE(Retry({}, &speed).SpeedNote.empty());
  EXPECT_TRUE(speed.Calls.empty());
}

TEST_F(DamageRetryTest, EventsGiveEachSectorInOrderThenTheLine) {
  Save("Photos/beach.raw", {{.Sector = 3, .Heals = 0}, {.Sector = 12, .Heals = -1}});
  std::vector<std::string> events;
  // No speed object; each event becomes a text line so their order and fields can be compared at
  // once.
  Retry({.Attempts = 2, .Speed = 0}, nullptr, kDisc, [&events](const TRetryEvent& AEvent) {
    switch (AEvent.Type) {
      case TRetryEventType::StartFile:
        events.push_back("start " + AEvent.Record->DiscPath.string() + " " +
                         std::to_string(AEvent.Length));
        break;
      case TRetryEventType::Sector:
        events.push_back("sector " + std::to_string(AEvent.Offset) + " " +
                         std::to_string(AEvent.Length) + (AEvent.Good ? " good " : " bad ") +
                         std::to_string(AEvent.Attempts));
        break;
      case TRetryEventType::EndFile:
        events.push_back("end " + AEvent.Line);
        break;
    }
  });
  // Only the two zero-filled sectors give events. Sector 3, at 3 × 2048 = 6144, reads on its first
  // attempt; sector 12, at 12 × 2048 = 24576, fails both attempts. The start event carries the
  // file's 81620 bytes.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "start Photos/beach.raw " + std::to_string(kFileBytes),
                        "sector 6144 2048 good 1", "sector 24576 2048 bad 2",
                        "end Photos/beach.raw : 1 of 2 unreadable sectors recovered (1 still "
                        "filled with zeros)"}));
}

TEST_F(DamageRetryTest, CancelKeepsWhatWasReadAndTheRecordOfTheRest) {
  const fs::path target =
      Save("Photos/beach.raw",
           {{.Sector = 1, .Heals = 0}, {.Sector = 17, .Heals = 0}, {.Sector = 39, .Heals = 0}});
  Save("Photos/dunes.raw", {{.Sector = 2, .Heals = 0}});
  auto records = FStore.List();
  // Sorted by disc path, so beach.raw is retried before dunes.raw and the cancel falls inside
  // beach.raw.
  std::sort(records.begin(), records.end(),
            [](const TDamageRecord& ALeft, const TDamageRecord& ARight) {
              return ALeft.DiscPath < ARight.DiscPath;
            });
  // Baseline that shows dunes.raw is never read after the cancel.
  const int dunesReads = FDisc.TotalReads("/disc/Photos/dunes.raw");
  std::atomic<bool> cancel{false};
  TDamageRetry retry(FStore, FDisc, platform::SystemTargetCreator(), nullptr);
  // The callback sets the same flag Run watches, on the first sector event, so the retry stops
  // after sector 1 of beach.raw.
  const auto summary = retry.Run(
      records, "/disc", kDisc, {},
      [&cancel](const TRetryEvent& AEvent) {
        if (AEvent.Type == TRetryEventType::Sector) cancel = true;
      },
      &cancel);

  EXPECT_TRUE(summary.Canceled);
  // The file not begun has no outcome.
  EXPECT_EQ(Lines(summary), std::vector<std::string>{"Photos/beach.raw : canceled; 1 of 3 "
                                                     "unreadable sectors recovered (2 still "
                                                     "filled with zeros)"});
  // dunes.raw was never begun, so it has no reads and no line, and its record stays beside
  // beach.raw's.
  EXPECT_EQ(FDisc.TotalReads("/disc/Photos/dunes.raw"), dunesReads);
  EXPECT_EQ(FStore.List().size(), 2u);
  const auto kept = FStore.Load(DamageRecordId(target), FError);
  ASSERT_TRUE(kept) << FError;
  // beach.raw's record shrinks to the sectors not yet tried, 17 in full and the 1748-byte tail of
  // 39, while sector 1 is written back into the target.
  EXPECT_EQ(kept->Map.Unreadable,
            (std::vector<TByteRange>{{17 * kSector, kSector}, {39 * kSector, 1748}}));
  EXPECT_TRUE(SameBytes(testsupport::ReadFileBytes(target),
                        WithZeroSectors(FBytes["Photos/beach.raw"], {17, 39})));
}

TEST_F(DamageRetryTest, ADiscThatGoesAwayStopsTheFileAndKeepsTheUntriedSectorsInItsRecord) {
  Save("Photos/beach.raw", {{.Sector = 1, .Heals = 0}, {.Sector = 17, .Heals = 0}});
  // The expected line below has the retry reading sector 1, then meeting the Gone error before it
  // reaches sector 17.
  FDisc.GoneAfter("/disc/Photos/beach.raw", 1);
  const auto summary = Retry({});
  ASSERT_EQ(summary.Files.size(), 1u);
  // The stopped line joins the platform's text for a gone disc with the count of what was
  // recovered.
  EXPECT_EQ(summary.Files[0].Line(),
            std::string("Photos/beach.raw : retry stopped: ") +
                platform::ReadErrorText(platform::ReadError::Gone) +
                "; 1 of 2 unreadable sectors recovered (1 still filled with zeros)");
  ASSERT_EQ(FStore.List().size(), 1u);
  // Sector 17, never reached, stays in the record in full.
  EXPECT_EQ(FStore.List()[0].Map.Unreadable, (std::vector<TByteRange>{{17 * kSector, kSector}}));
}

}  // namespace
