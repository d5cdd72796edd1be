// The damage record's round trip over a real damaged disc (velmora-faultfs):
// a save whose bad sectors fail only the first times they are read, then
// the retry, counted by the file system itself; and velmora-cli's copy and
// retry as a user runs them.

#include <gtest/gtest.h>

#include <cstdio>

#include "FaultDisc.h"
#include "FuseDisc.h"
#include "RunProcess.h"
#include "TempDir.h"
#include "engine/DamageRetry.h"

namespace {

namespace fs = std::filesystem;
using recovery_test::SameBytes;
using recovery_test::SectorPattern;
using recovery_test::WithZeroSectors;
using testsupport::FaultDisc;
using testsupport::TempDir;

// 128 × 2048 − 1000 = 261144 bytes, so sector 127 holds only 1048 bytes.
constexpr std::int64_t kSector = 2048;
constexpr std::int64_t kFileBytes = 128 * kSector - 1000;

// A one-sector range in sector units for the fault spec: 40 gives "40s 41s".
std::string Range(std::int64_t ASector) {
  return std::to_string(ASector) + "s " + std::to_string(ASector + 1) + "s";
}

struct FuseRetryRow {
  const char* Name;
  std::vector<std::int64_t> Healing;  // bad in the save's three reads, good afterwards
  std::vector<std::int64_t> Bad;      // never read
  // Attempts option passed to the retry.
  int Attempts = 3;
  std::string Line;  // after "Photos/beach.raw : "
};
void PrintTo(const FuseRetryRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class FuseRetry : public testing::TestWithParam<FuseRetryRow> {};

TEST_P(FuseRetry, ReadsOnlyTheZeroFilledSectorsEachTheChosenNumberOfTimes) {
  const FuseRetryRow& row = GetParam();
  TempDir source, out, data;
  const std::string bytes = SectorPattern(kFileBytes);
  fs::create_directories(source / "Photos");
  testsupport::WriteFileBytes(source / "Photos" / "beach.raw", bytes);
  std::string faults;
  // A trailing 3 makes the sector fail only its first three reads; a line without a count makes it
  // never read.
  for (const auto s : row.Healing) faults += "bad /Photos/beach.raw " + Range(s) + " 3\n";
  for (const auto s : row.Bad) faults += "bad /Photos/beach.raw " + Range(s) + "\n";
  testsupport::FaultDiscOptions options;
  // Tracing makes the disc log each read request, and the checks below split that log at the
  // save's end.
  options.trace = true;
  FaultDisc disc(source.path(), faults, options);
  // Read from the mounted disc through the system drive table; the recorder and the retry both
  // take this identity.
  const TDiscIdentity identity = ReadDiscIdentity(platform::SystemDriveTable(), disc.mountPoint());
  ASSERT_EQ(identity.FileSystem, "iso9660");

  // The save keeps a record of the file.
  TDamageStore store(data.path());
  const fs::path target = out / "Photos" / "beach.raw";
  // No opener or target creator is given; RunSectors 32 reads in 32-sector runs, and the recorder
  // keeps the record in store relative to the mount point.
  const TRestoratorIo io{
      .Opener = nullptr,
      .TargetCreator = nullptr,
      .RunSectors = 32,
      .Damage = std::make_shared<TDamageRecorder>(store, identity, disc.mountPoint())};
  // The attempt counts below show the save reads each faulty sector three times, so healing
  // sectors are still bad throughout it.
  ASSERT_EQ(BadFileRestorator::SaveFile(disc / "Photos" / "beach.raw", target, {}, io), fscNormal);
  auto zeros = row.Healing;
  zeros.insert(zeros.end(), row.Bad.begin(), row.Bad.end());
  // Sorted for WithZeroSectors and for the binary_search below.
  std::sort(zeros.begin(), zeros.end());
  ASSERT_TRUE(SameBytes(testsupport::ReadFileBytes(target), WithZeroSectors(bytes, zeros)));
  const auto records = store.List();
  ASSERT_EQ(records.size(), 1u);
  // The record's disc path is relative to the mount point.
  EXPECT_EQ(records[0].DiscPath, "Photos/beach.raw");
  // Requests after this index belong to the retry.
  const std::size_t savedRequests = disc.requests().size();

  // The retry, from the now partly healed disc.
  TDamageRetry retry(store, platform::SystemUnbufferedOpener(), platform::SystemTargetCreator(),
                     nullptr);
  // Retried with the identity read before, so the disc is accepted.
  const auto summary =
      retry.Run(records, disc.mountPoint(), identity, {.Attempts = row.Attempts, .Speed = 0});

  ASSERT_EQ(summary.Files.size(), 1u);
  EXPECT_EQ(summary.Files[0].Line(), "Photos/beach.raw : " + row.Line);
  // After the retry only the never-reading sectors remain zero.
  EXPECT_TRUE(SameBytes(testsupport::ReadFileBytes(target), WithZeroSectors(bytes, row.Bad)));
  if (row.Bad.empty()) {
    EXPECT_TRUE(store.List().empty());
  } else {
    ASSERT_EQ(store.List().size(), 1u);
    std::vector<TByteRange> left;
    // Rows put Bad sectors only where a full 2048-byte sector lies, so each remaining range is
    // kSector long.
    for (const auto s : row.Bad) AppendJoined(left, s * kSector, kSector);
    EXPECT_EQ(store.List()[0].Map.Unreadable, left);
  }
  // Every request of the retry lies inside the zero-filled sectors.
  const auto requests = disc.requests();
  std::size_t sectorsRead = 0;
  for (std::size_t i = savedRequests; i < requests.size(); ++i) {
    const auto& request = requests[i];
    // A request covers sectors from offset / 2048 up to the rounded-up end: offset 81920 with size
    // 2048 gives first 40 and end (81920 + 2048 + 2047) / 2048 = 41, one sector.
    const auto first = static_cast<std::int64_t>(request.offset) / kSector;
    const auto end =
        static_cast<std::int64_t>(request.offset + request.size + kSector - 1) / kSector;
    for (std::int64_t s = first; s < end; ++s)
      EXPECT_TRUE(std::binary_search(zeros.begin(), zeros.end(), s))
          << "sector " << s << " read again though it was rescued";
    sectorsRead += static_cast<std::size_t>(end - first);
  }
  // Upper bound of one read per healing sector plus one per attempt for each bad sector; with
  // Healing {3, 127}, Bad {40} and 5 attempts that is 2 + 5 = 7 sectors.
  EXPECT_LE(sectorsRead,
            row.Healing.size() + row.Bad.size() * static_cast<std::size_t>(row.Attempts));
  for (const auto s : row.Bad) {
    const auto counted = disc.attempts("/Photos/beach.raw", static_cast<std::uint64_t>(s * kSector),
                                       static_cast<std::uint64_t>((s + 1) * kSector));
    // Three failing reads in the save plus one per retry attempt, for example 8 with five
    // attempts.
    EXPECT_EQ(counted.attempts, 3u + static_cast<unsigned>(row.Attempts)) << "sector " << s;
  }
  for (const auto s : row.Healing) {
    const auto counted = disc.attempts("/Photos/beach.raw", static_cast<std::uint64_t>(s * kSector),
                                       static_cast<std::uint64_t>((s + 1) * kSector));
    EXPECT_EQ(counted.attempts, 4u) << "sector " << s;  // three in the save, one now
  }
}

// The rows are all healed; one never-reading sector among healing ones with five attempts; and two
// never-reading sectors, 64 and 100, in different 32-sector runs, with twenty attempts.
INSTANTIATE_TEST_SUITE_P(
    Discs, FuseRetry,
    testing::Values(
        FuseRetryRow{.Name = "Healed", .Healing = {3, 40, 127}, .Bad = {}, .Line = "complete"},
        FuseRetryRow{.Name = "OneStillBadFiveAttempts",
                     .Healing = {3, 127},
                     .Bad = {40},
                     .Attempts = 5,
                     .Line = "2 of 3 unreadable sectors recovered (1 still filled with zeros)"},
        FuseRetryRow{.Name = "StillBadTwentyAttempts",
                     .Healing = {},
                     .Bad = {64, 100},
                     .Attempts = 20,
                     .Line = "0 of 2 unreadable sectors recovered (2 still filled with zeros)"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(FuseRetry, AnotherDiscIsRefusedBeforeARequestReachesTheDisc) {
  TempDir source, out, data;
  testsupport::WriteFileBytes(source / "a.bin", SectorPattern(10 * kSector));
  testsupport::FaultDiscOptions options;
  options.trace = true;
  // Sector 4 fails the save's three reads, so the save leaves a record to retry.
  FaultDisc disc(source.path(), "bad /a.bin " + Range(4) + " 3\n", options);
  TDiscIdentity identity = ReadDiscIdentity(platform::SystemDriveTable(), disc.mountPoint());
  TDamageStore store(data.path());
  const TRestoratorIo io{
      .Opener = nullptr,
      .TargetCreator = nullptr,
      .RunSectors = 32,
      .Damage = std::make_shared<TDamageRecorder>(store, identity, disc.mountPoint())};
  ASSERT_EQ(BadFileRestorator::SaveFile(disc / "a.bin", out / "a.bin", {}, io), fscNormal);
  const std::size_t savedRequests = disc.requests().size();
  // Changing only the label is enough for the retry to see another disc.
  identity.Label = "ANOTHER";

  TDamageRetry retry(store, platform::SystemUnbufferedOpener(), platform::SystemTargetCreator(),
                     nullptr);
  const auto summary = retry.Run(store.List(), disc.mountPoint(), identity, {});

  ASSERT_EQ(summary.Files.size(), 1u);
  EXPECT_EQ(summary.Files[0].Result, TRetryResult::Refused);
  // No request reached the disc, and the record stays.
  EXPECT_EQ(disc.requests().size(), savedRequests);
  EXPECT_EQ(store.List().size(), 1u);
}

// velmora-cli: the copy keeps the record in the data folder, retry --list
// shows it, retry --all reads it again and prints the restore log's line.
TEST(CliRetry, CopyKeepsARecordAndRetryCompletesIt) {
  TempDir source, out;
  // Isolates the home folder, so the tool's data folder and the record in it live in a temporary
  // place.
  testsupport::IsolatedHome home;
  const std::string bytes = SectorPattern(20 * kSector);
  fs::create_directories(source / "Photos");
  testsupport::WriteFileBytes(source / "Photos" / "beach.raw", bytes);
  // Sectors 2 and 9 fail the copy's three reads and read afterwards.
  FaultDisc disc(source.path(), "bad /Photos/beach.raw " + Range(2) + " 3\nbad /Photos/beach.raw " +
                                    Range(9) + " 3\n");
  const auto target = out / "beach.raw";
  const std::string cli = recovery_test::Cli();

  auto r = testsupport::RunProcess(
      {cli, "copy", (disc / "Photos" / "beach.raw").string(), target.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "saved (2 unreadable sectors filled with zeros)\n");

  r = testsupport::RunProcess({cli, "retry", "--list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string id = DamageRecordId(target);
  // Starts-with test: the list line begins with the record id, a tab and the disc path.
  EXPECT_EQ(r.out.rfind(id + "\tPhotos/beach.raw\t", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\t2 unreadable sectors\t" + target.string() + "\n"), std::string::npos)
      << r.out;
  // In the data folder, which the copy names nowhere else.
  EXPECT_TRUE(
      fs::exists(home.home() / ".local/share/Velmora Free/Damage records" / (id + ".damage")));

  // Two attempts at 4x on the mount point; only the first output line is the file's outcome.
  r = testsupport::RunProcess({cli, "retry", "--all", "--drive", disc.mountPoint().string(),
                               "--attempts", "2", "--speed", "4"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "Photos/beach.raw : complete\n");
  // A FUSE mount has no drive device to ask for a speed.
  EXPECT_NE(r.out.find("the drive kept its own speed ("), std::string::npos) << r.out;
  // Both sectors read, so the target equals the source.
  EXPECT_TRUE(SameBytes(testsupport::ReadFileBytes(target), bytes));

  r = testsupport::RunProcess({cli, "retry", "--list"});
  // The completed record is gone, so the list is empty and --all has nothing to do.
  EXPECT_EQ(r.out, "");
  r = testsupport::RunProcess({cli, "retry", "--all"});
  EXPECT_EQ(r.out, "no damaged files to retry\n");
}

// --progress: position and speed on standard error, at most once a second,
// on a disc slow enough for a few lines; standard output as without it.
TEST(CliCopy, ProgressPrintsPositionAndSpeedAtMostOnceASecond) {
  TempDir source, out;
  testsupport::IsolatedHome home;
  // 4 << 20 = 4194304 bytes.
  constexpr std::int64_t kBytes = 4 << 20;
  testsupport::WriteFileBytes(source / "big.bin", SectorPattern(kBytes));
  testsupport::FaultDiscOptions options;
  options.readDelay = std::chrono::milliseconds(40);  // 64 requests: about 2.6 s
  FaultDisc disc(source.path(), {}, options);

  // Wall time of the run bounds how many progress lines may appear.
  const auto started = std::chrono::steady_clock::now();
  const auto r = testsupport::RunProcess({recovery_test::Cli(), "copy", (disc / "big.bin").string(),
                                          (out / "big.bin").string(), "--progress"});
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "saved\n");
  std::vector<std::string> lines;
  // Splits standard error at newlines; a last piece without one is not counted.
  for (std::size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(r.err.substr(at, end - at));
  ASSERT_FALSE(lines.empty()) << "copy took " << took.count() << " s";
  // At most one line per second: a 2.6 s copy may print at most two lines.
  EXPECT_LE(static_cast<double>(lines.size()), took.count());
  std::int64_t last = 0;
  for (const auto& line : lines) {
    long long position = 0, size = 0;
    int percent = 0;
    char unit[8] = {};
    // %*f skips the speed number and the unit is up to seven letters before "/s"; all four stored
    // fields must be filled.
    ASSERT_EQ(std::sscanf(line.c_str(), "position %lld of %lld bytes (%d%%), %*f %7[A-Za-z]/s",
                          &position, &size, &percent, unit),
              4)
        << line;
    EXPECT_EQ(size, kBytes);
    EXPECT_GT(position, last);
    // Integer percent, rounded down: position 2097152 of 4194304 gives 50.
    EXPECT_EQ(percent, position * 100 / kBytes);
    last = position;
  }
}

struct CliUsageRow {
  const char* Name;
  std::vector<std::string> Args;
  std::string Error;  // in standard error
};
void PrintTo(const CliUsageRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class CliRetryUsage : public testing::TestWithParam<CliUsageRow> {};

// Each bad argument list exits with code 1 and names its reason on standard error.
TEST_P(CliRetryUsage, IsRefusedSayingWhy) {
  testsupport::IsolatedHome home;
  std::vector<std::string> argv{recovery_test::Cli(), "retry"};
  argv.insert(argv.end(), GetParam().Args.begin(), GetParam().Args.end());
  const auto r = testsupport::RunProcess(argv);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(GetParam().Error), std::string::npos) << r.err;
}

// Attempts must lie from 1 to 20, so 0 and 21 are both refused; a record id together with --all is
// a usage error; an unknown id has no record.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliRetryUsage,
    testing::Values(
        CliUsageRow{.Name = "Nothing", .Args = {}, .Error = "usage: velmora-cli retry"},
        CliUsageRow{
            .Name = "RecordAndAll", .Args = {"0123456789abcdef", "--all"}, .Error = "usage"},
        CliUsageRow{
            .Name = "NoSuchRecord", .Args = {"0123456789abcdef"}, .Error = "no damage record"},
        CliUsageRow{.Name = "TooManyAttempts",
                    .Args = {"--all", "--attempts", "21"},
                    .Error = "from 1 to 20"},
        CliUsageRow{
            .Name = "NoAttempts", .Args = {"--all", "--attempts", "0"}, .Error = "from 1 to 20"},
        CliUsageRow{.Name = "SpeedNotANumber",
                    .Args = {"--all", "--speed", "fast"},
                    .Error = "--speed takes"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
