// Damage records: their text, the store's folder (list, load, replace,
// discard, clear, cap) and the save run's hook that keeps them.

#include <gtest/gtest.h>

#include <fstream>

#include "FaultInjector.h"
#include "TempDir.h"
#include "engine/DamageRecords.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The sample target is ten 2048-byte sectors with two unreadable ranges, sector 1 and sectors 4 to
// 6, so 1 + 3 = 4 missing sectors; Id comes from the target alone, so the same target always gives
// the same Id.
TDamageRecord SampleRecord(const fs::path& ATarget, std::int64_t ASaved = 1700000000) {
  TDamageRecord record;
  record.Disc = {
      .Label = "BACKUP_2009", .FileSystem = "iso9660", .Serial = 7, .TotalBytes = 1 << 30};
  record.DiscPath = "Photos/beach.raw";
  record.Target = ATarget;
  record.TargetSize = 10 * 2048;
  record.TargetTime = 1700000000123456789;
  record.Saved = ASaved;
  // The map's Size must equal TargetSize, or the parser refuses the record, as the
  // MapOfAnotherSize row shows.
  record.Map = {.Size = record.TargetSize, .Unreadable = {{2048, 2048}, {4 * 2048, 3 * 2048}}};
  record.Id = DamageRecordId(ATarget);
  return record;
}

// The paths contain a tab, a backslash and a newline, and the label is empty; the text form must
// carry all of them and give back an equal record.
TEST(DamageRecordText, RoundTripKeepsEveryFieldAlsoOddNames) {
  auto record = SampleRecord("/home/u/Rescued/a\tb\\c\nd.raw");
  record.DiscPath = "Fotos 2009/strand\n.raw";
  record.Disc.Label = "";
  std::string error;
  const auto back = ParseDamageRecord(FormatDamageRecord(record), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, record);
  EXPECT_EQ(back->MissingSectors(), 4);
}

struct BrokenRecordRow {
  const char* Name;
  std::string From, To;  // the first From in a good record's text becomes To
  std::string Error;     // what the error says
};

// Shows the row's name in gtest's output instead of its bytes.
void PrintTo(const BrokenRecordRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class BrokenRecord : public testing::TestWithParam<BrokenRecordRow> {};

// Takes a valid record's text, replaces the first occurrence of From with To, and expects the
// parse to fail with an error that contains Error.
TEST_P(BrokenRecord, IsRefusedSayingWhy) {
  std::string text = FormatDamageRecord(SampleRecord("/t/beach.raw"));
  const auto at = text.find(GetParam().From);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, GetParam().From.size(), GetParam().To);
  std::string error;
  EXPECT_FALSE(ParseDamageRecord(text, error));
  EXPECT_NE(error.find(GetParam().Error), std::string::npos) << error;
}

// In MapOfAnotherSize the map still covers 10 × 2048 = 20480 bytes while the header now claims
// 20481.
INSTANTIATE_TEST_SUITE_P(
    Texts, BrokenRecord,
    testing::Values(BrokenRecordRow{.Name = "NoHeader",
                                    .From = "# Velmora",
                                    .To = "# Other",
                                    .Error = "no damage record"},
                    BrokenRecordRow{.Name = "MissingKey",
                                    .From = "target-size ",
                                    .To = "target-sise ",
                                    .Error = "lacks \"target-size\""},
                    BrokenRecordRow{.Name = "BadNumber",
                                    .From = "disc-serial 7",
                                    .To = "disc-serial 7x",
                                    .Error = "not valid"},
                    BrokenRecordRow{.Name = "BadEscape",
                                    .From = "Photos/",
                                    .To = "Photos\\q",
                                    .Error = "not \"key value\""},
                    BrokenRecordRow{.Name = "NoMap", .From = "map\n", .To = "", .Error = "no map"},
                    BrokenRecordRow{.Name = "MapOfAnotherSize",
                                    .From = "target-size 20480",
                                    .To = "target-size 20481",
                                    .Error = "the map covers 20480 bytes"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// List returns nothing while the store's folder does not exist yet; Save then creates it.
TEST(DamageStore, SavesListsLoadsAndDiscards) {
  TempDir data;
  TDamageStore store(DamageRecordsFolder(data.path()));
  EXPECT_TRUE(store.List().empty());  // no folder yet
  auto record = SampleRecord("/t/beach.raw");
  std::string error;
  ASSERT_TRUE(store.Save(record, error)) << error;
  // A record is stored as <Id>.damage in the "Damage records" folder, and no .damage.new file is
  // left beside it.
  EXPECT_TRUE(fs::exists(data / "Damage records" / (record.Id + ".damage")));
  EXPECT_FALSE(fs::exists(data / "Damage records" / (record.Id + ".damage.new")));
  ASSERT_EQ(store.List(), std::vector{record});
  EXPECT_EQ(store.Load(record.Id, error), record);
  const fs::path file = data / "Damage records" / (record.Id + ".damage");
  // Load accepts either the record's Id or the full path of its file.
  EXPECT_EQ(store.Load(file.string(), error), record);  // by its file, as velmora-cli is given it

  // Once the record is discarded, loading it fails with "no damage record".
  ASSERT_TRUE(store.Discard(record.Id, error)) << error;
  EXPECT_TRUE(store.List().empty());
  EXPECT_FALSE(store.Load(record.Id, error));
  EXPECT_NE(error.find("no damage record"), std::string::npos) << error;
}

// Both samples share a target and therefore an Id, so the second save replaces the first and List
// holds only the newer record.
TEST(DamageStore, ASecondSaveOfATargetReplacesItsRecord) {
  TempDir data;
  TDamageStore store(data.path());
  auto first = SampleRecord("/t/beach.raw");
  auto second = SampleRecord("/t/beach.raw", 1700000500);
  second.Map.Unreadable = {{0, 2048}};
  std::string error;
  ASSERT_TRUE(store.Save(first, error));
  ASSERT_TRUE(store.Save(second, error));
  EXPECT_EQ(store.List(), std::vector{second});
}

// List skips files it cannot parse; only the unreadable .damage file is reported, by name, while
// notes.txt is passed over without an error.
TEST(DamageStore, PassesOverFilesThatAreNoRecordsAndNamesThem) {
  TempDir data;
  TDamageStore store(data.path());
  auto record = SampleRecord("/t/beach.raw");
  std::string error;
  ASSERT_TRUE(store.Save(record, error));
  std::ofstream(data / "0123456789abcdef.damage") << "half a record";
  std::ofstream(data / "notes.txt") << "not ours";
  std::vector<std::string> errors;
  EXPECT_EQ(store.List(&errors), std::vector{record});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("0123456789abcdef.damage"), std::string::npos) << errors[0];
}

// With a cap of 3 and Saved times at +0, +100, +200, +300 and +400 s, the two oldest are dropped,
// so the front is /t/2.raw; clearing before +350 removes +200 and +300 and returns 2.
TEST(DamageStore, ClearsRecordsOlderThanADateAndKeepsToItsCap) {
  TempDir data;
  TDamageStore store(data.path(), 3);
  std::string error;
  for (int i = 0; i < 5; ++i) {
    auto record = SampleRecord("/t/" + std::to_string(i) + ".raw", 1700000000 + i * 100);
    ASSERT_TRUE(store.Save(record, error)) << error;
  }
  auto kept = store.List();
  ASSERT_EQ(kept.size(), 3u);  // the two oldest went
  EXPECT_EQ(kept.front().Target, "/t/2.raw");
  EXPECT_EQ(store.ClearOlderThan(
                std::chrono::system_clock::time_point(std::chrono::seconds(1700000000 + 350))),
            2u);
  kept = store.List();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front().Target, "/t/4.raw");
}

// The store's parent path is a regular file, so Save cannot create the folder, returns false and
// says why.
TEST(DamageStore, ASaveThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  TempDir data;
  std::ofstream(data / "file") << "a file where the folder should be";
  TDamageStore store(data / "file" / "records");
  auto record = SampleRecord("/t/beach.raw");
  std::string error;
  EXPECT_FALSE(store.Save(record, error));
  EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
}

// The save run's hook: the copier tells the recorder of each file saved.
TEST(DamageRecorder, KeepsARecordOfAFileSavedWithZerosAndDropsItWhenSavedWhole) {
  // The file is five sectors plus 100 bytes; the first copy has sectors 1 and 4 unreadable, and
  // the second copy is whole.
  TempDir data, out;
  const std::string bytes(5 * 2048 + 100, 'x');
  testsupport::FaultInjector disc;
  disc.AddFile("/disc/Photos/beach.raw", bytes, {{1}, {4}});
  disc.AddFile("/disc/Photos/whole/beach.raw", bytes);
  const TDiscIdentity identity{.Label = "B", .FileSystem = "iso9660", .Serial = 3, .TotalBytes = 9};
  // The recorder stores disc paths relative to /disc, which gives DiscPath "Photos/beach.raw".
  auto recorder = std::make_shared<TDamageRecorder>(TDamageStore(data.path()), identity, "/disc");
  TRestoratorIo io{.Opener = &disc, .TargetCreator = nullptr, .RunSectors = 32, .Damage = recorder};
  const fs::path target = out / "beach.raw";

  ASSERT_EQ(BadFileRestorator::SaveFile("/disc/Photos/beach.raw", target, {}, io), fscNormal);
  auto records = TDamageStore(data.path()).List();
  ASSERT_EQ(records.size(), 1u);
  const auto& record = records.front();
  EXPECT_EQ(record.Disc, identity);
  EXPECT_EQ(record.DiscPath, "Photos/beach.raw");
  EXPECT_EQ(record.Target, target);
  EXPECT_EQ(record.TargetSize, static_cast<std::int64_t>(bytes.size()));
  std::int64_t size = 0, time = 0;
  std::string error;
  // The record's TargetTime and map size must match the stamp read back from the saved target.
  ASSERT_TRUE(ReadTargetStamp(target, size, time, error));
  EXPECT_EQ(record.TargetTime, time);
  EXPECT_EQ(record.Map.Size, size);
  // The two unreadable sectors give two 2048-byte ranges, at byte 2048 and at byte 8192.
  EXPECT_EQ(record.Map.Unreadable, (std::vector<TByteRange>{{2048, 2048}, {4 * 2048, 2048}}));
  EXPECT_TRUE(recorder->Errors().empty());

  // The same target saved again, whole this time.
  ASSERT_EQ(BadFileRestorator::SaveFile("/disc/Photos/whole/beach.raw", target, {}, io), fscNormal);
  // Saving the same target whole removes its record.
  EXPECT_TRUE(TDamageStore(data.path()).List().empty());
}

// Even when its record cannot be written, the file is still saved; the recorder keeps one error
// that says why.
TEST(DamageRecorder, SaysWhyWhenARecordCannotBeWritten) {
  TempDir data, out;
  std::ofstream(data / "file") << "x";
  testsupport::FaultInjector disc;
  disc.AddFile("/disc/a.bin", std::string(3 * 2048, 'a'), {{1}});
  auto recorder = std::make_shared<TDamageRecorder>(TDamageStore(data / "file" / "records"),
                                                    TDiscIdentity{}, "/disc");
  TRestoratorIo io{.Opener = &disc, .TargetCreator = nullptr, .RunSectors = 32, .Damage = recorder};
  // The file is saved all the same.
  EXPECT_EQ(BadFileRestorator::SaveFile("/disc/a.bin", out / "a.bin", {}, io), fscNormal);
  ASSERT_EQ(recorder->Errors().size(), 1u);
  EXPECT_NE(recorder->Errors()[0].find("cannot create the folder"), std::string::npos);
}

}  // namespace
