// The retry's windows offscreen: the records' rows and summary words, the
// retry dialog that finds the disc in any drive off the window's thread
// and offers attempts (1..20, 3 first) and speeds, the list of earlier
// records with Discard, and the retry job over an in-process disc whose bad
// sector now reads: its events reach the window's thread in order and the
// target is whole.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "FakeDrives.h"
#include "FaultInjector.h"
#include "TempDir.h"
#include "wizard/DamageList.h"
#include "wizard/DamageMapForm.h"
#include "wizard/DamageRecordsForm.h"
#include "wizard/RetryDialog.h"
#include "wizard/RetryJob.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSector = 2048;

TDamageRecord Record(const std::string& APath, std::vector<TByteRange> AZeros,
                     const TDiscIdentity& ADisc) {
  TDamageRecord record;
  record.DiscPath = APath;
  record.Target = "/target/" + APath;
  record.TargetSize = 10 * kSector;
  record.Disc = ADisc;
  record.Map = {.Size = record.TargetSize, .Unreadable = std::move(AZeros)};
  return record;
}

const TDiscIdentity kSample{.Label = "SAMPLE", .FileSystem = "iso9660", .TotalBytes = 4'700'000};

TEST(DamageList, RowsAndSummarySayWhatIsMissing) {
  const TDamageRecord beach =
      Record("Photos/beach.raw", {{0, kSector}, {5 * kSector, 2 * kSector}}, kSample);
  const TDamageRow row = DamageRowOf(beach);
  EXPECT_EQ(row.File, "Photos/beach.raw");
  EXPECT_EQ(row.Disc, "SAMPLE [iso9660, 4.70 MB]");
  EXPECT_EQ(row.Missing, "3 sectors (6144 bytes)");
  EXPECT_EQ(MissingText({beach}), "1 file, 3 sectors still filled with zeros");
  EXPECT_EQ(MissingText({beach, Record("a.bin", {{9 * kSector, 10}}, kSample)}),
            "2 files, 4 sectors still filled with zeros");
}

class RetryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { FTable.AddDisc("/media/one", "OTHER"); }
  static void WaitForLook(TRetryDialog& ADialog) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !ADialog.lblFound->text().startsWith(QStringLiteral("Looking")); }, 10000));
  }
  FakeDriveTable FTable;
};

TEST_F(RetryDialogTest, FindsTheDiscInAnyDriveAndOffersAttemptsAndSpeeds) {
  FTable.AddDisc("/media/two", "SAMPLE", 4'700'000);
  const TDiscIdentity disc = ReadDiscIdentity(FTable, "/media/two");
  TRetryDialog dialog({Record("a.bin", {{0, kSector}}, disc)}, FTable);
  dialog.show();
  EXPECT_FALSE(dialog.btnRetry->isEnabled()) << "not before the disc is found";
  WaitForLook(dialog);
  EXPECT_EQ(dialog.lblFound->text(), QStringLiteral("Found in drive /media/two."));
  EXPECT_TRUE(dialog.btnRetry->isEnabled());
  EXPECT_EQ(dialog.Drive(), std::optional<std::string>("/media/two"));
  EXPECT_EQ(dialog.lblFiles->text(), QStringLiteral("1 file, 1 sector still filled with zeros"));
  EXPECT_EQ(dialog.sbAttempts->minimum(), 1);
  EXPECT_EQ(dialog.sbAttempts->maximum(), 20);
  EXPECT_EQ(dialog.Options().Attempts, 3);
  EXPECT_EQ(dialog.Options().Speed, 0) << "the drive's own speed first";
  dialog.sbAttempts->setValue(25);
  dialog.cbSpeed->setCurrentIndex(dialog.cbSpeed->findText(QStringLiteral("4x")));
  EXPECT_EQ(dialog.Options().Attempts, 20);
  EXPECT_EQ(dialog.Options().Speed, 4);

  // The disc taken out, then put into another drive.
  FTable.drives.erase("/media/two");
  dialog.DrivesChanged();
  WaitForLook(dialog);
  EXPECT_FALSE(dialog.btnRetry->isEnabled());
  EXPECT_TRUE(dialog.lblFound->text().startsWith(QStringLiteral("Insert this disc")));
  FTable.AddDisc("/media/three", "SAMPLE", 4'700'000);
  dialog.DrivesChanged();
  WaitForLook(dialog);
  EXPECT_EQ(dialog.Drive(), std::optional<std::string>("/media/three"));
  EXPECT_TRUE(dialog.btnRetry->isEnabled());
}

TEST_F(RetryDialogTest, AnotherDiscWithTheSameLabelIsNotIt) {
  FTable.AddDisc("/media/two", "SAMPLE", 9'999'999);
  TRetryDialog dialog({Record("a.bin", {{0, kSector}}, kSample)}, FTable);
  WaitForLook(dialog);
  EXPECT_FALSE(dialog.Drive());
  EXPECT_FALSE(dialog.btnRetry->isEnabled());
}

TEST(DamageRecordsForm, ListsTheRecordsAndDiscardsTheChosen) {
  testsupport::TempDir data;
  TDamageStore store(data.path());
  std::string error;
  for (const char* name : {"a.bin", "b.bin"}) {
    TDamageRecord r = Record(name, {{kSector, kSector}}, kSample);
    ASSERT_TRUE(store.Save(r, error)) << error;
  }
  std::vector<std::vector<TDamageRecord>> retried;
  TDamageRecordsForm form(data.path(), [&](std::vector<TDamageRecord> AChosen) {
    retried.push_back(std::move(AChosen));
  });
  ASSERT_EQ(form.lvRecords->topLevelItemCount(), 2);
  EXPECT_EQ(form.lblCount->text(), QStringLiteral("2 files, 2 sectors still filled with zeros."));
  QTreeWidgetItem* first = form.lvRecords->topLevelItem(0);
  EXPECT_EQ(first->text(1), QStringLiteral("SAMPLE [iso9660, 4.70 MB]"));
  EXPECT_EQ(first->text(2), QStringLiteral("1 sector (2048 bytes)"));
  const QString firstName = first->text(0);
  emit form.lvRecords->itemActivated(first, 0);
  TDamageMapForm* map = form.findChild<TDamageMapForm*>();
  ASSERT_NE(map, nullptr) << "a row's map";
  EXPECT_EQ(map->lblFileName->text(), firstName);
  EXPECT_EQ(map->lblSummary->text(),
            QStringLiteral("1 unreadable area; 2048 of 20480 bytes filled with zeros"));
  map->close();
  form.btnRetry->click();
  ASSERT_EQ(retried.size(), 1u);
  ASSERT_EQ(retried[0].size(), 1u);
  EXPECT_EQ(QString::fromStdString(retried[0][0].DiscPath.string()), firstName);
  form.btnDiscard->click();
  ASSERT_EQ(form.lvRecords->topLevelItemCount(), 1);
  EXPECT_NE(form.lvRecords->topLevelItem(0)->text(0), firstName);
  EXPECT_EQ(store.List().size(), 1u);
  form.lvRecords->clearSelection();
  EXPECT_FALSE(form.btnRetry->isEnabled()) << "nothing chosen";
}

// A file saved with its sector 4 filled with zeros; the disc reads it now.
TEST(RetryJob, ReadsTheZeroFilledSectorOffTheWindowsThreadAndPassesItsEvents) {
  testsupport::TempDir dir;
  const fs::path disc = dir.path() / "disc";
  fs::create_directories(disc);
  std::string bytes(10 * kSector, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  testsupport::FaultInjector injector;
  injector.AddFile(disc / "a.bin", bytes);
  const fs::path target = dir.path() / "out" / "a.bin";
  fs::create_directories(target.parent_path());
  std::string saved = bytes;
  std::fill_n(saved.begin() + 4 * kSector, kSector, '\0');
  testsupport::WriteFileBytes(target, saved);

  FakeDriveTable table;
  table.AddDisc(disc.string(), "SAMPLE", 4'700'000);
  TDamageStore store(dir.path() / "records");
  TDamageRecord record = Record("a.bin", {{4 * kSector, kSector}}, ReadDiscIdentity(table, disc));
  record.Target = target;
  std::string error;
  ASSERT_TRUE(ReadTargetStamp(target, record.TargetSize, record.TargetTime, error)) << error;
  ASSERT_TRUE(store.Save(record, error)) << error;

  std::vector<std::string> events;
  bool done = false;
  const auto windowThread = std::this_thread::get_id();
  bool allOnWindowThread = true;
  TRetryJob job({.Records = store.List(),
                 .RecordsFolder = store.Folder(),
                 .Drive = disc.string(),
                 .DriveTable = &table,
                 .Options = {.Attempts = 2, .Speed = 0},
                 .Io = {.Opener = &injector}},
                [&](const TRetryEvent& AEvent) {
                  allOnWindowThread =
                      allOnWindowThread && std::this_thread::get_id() == windowThread;
                  switch (AEvent.Type) {
                    case TRetryEventType::StartFile:
                      events.push_back("start " + AEvent.Record->DiscPath.string());
                      break;
                    case TRetryEventType::Sector:
                      events.push_back("sector " + std::to_string(AEvent.Offset) +
                                       (AEvent.Good ? " good" : " bad"));
                      break;
                    case TRetryEventType::EndFile:
                      events.push_back("end " + AEvent.Line);
                      break;
                  }
                });
  job.OnFinished = [&](std::exception_ptr AError) { done = !AError; };
  job.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
  EXPECT_TRUE(allOnWindowThread);
  EXPECT_EQ(events,
            (std::vector<std::string>{"start a.bin", "sector 8192 good", "end a.bin : complete"}));
  ASSERT_EQ(job.Summary().Files.size(), 1u);
  EXPECT_EQ(job.Summary().Files[0].Result, TRetryResult::Complete);
  EXPECT_TRUE(testsupport::ReadFileBytes(target) == bytes);
  EXPECT_TRUE(store.List().empty()) << "a complete file keeps no record";
  EXPECT_EQ(injector.Attempts(disc / "a.bin", 3), 0) << "a sector rescued before is not read";
}

}  // namespace
