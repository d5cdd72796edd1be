// Whole save runs through the window offscreen against a damaged disc served
// by velmora-faultfs: the target's bytes with zeros exactly in the bad
// sectors, the restore log's lines, colours and damage notes, the error
// log's lines, the file manager asked for the target folder, Skip in the
// middle of a file, Cancel during the second of three files, closing the
// window during a run, and the disc gone before Save.

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <chrono>
#include <optional>
#include <vector>

#include "FaultDisc.h"
#include "MainFormFixture.h"
#include "diagnostics/uMAVLogFile.h"
#include "engine/DamageRecords.h"
#include "wizard/DamageMapForm.h"
#include "wizard/RestoreRun.h"
#include "wizard/uSaveProgressForm.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AnswerTheBox;

// The sector size shared by the fault disc's bad ranges and by the expected zero fills and byte
// ranges.
constexpr std::int64_t kSector = 2048;

// Makes deterministic bytes that are never zero: each byte is seed + ((i*7 + i/2048) % 50) + 1.
// For seed 'A', byte 0 is 'B' and byte 1 is 'I'. The i/2048 term shifts the cycle in each sector,
// so sectors differ and a zeroed sector is unmistakable.
std::string Pattern(std::int64_t size, char seed) {
  std::string s(static_cast<std::size_t>(size), '\0');
  for (std::int64_t i = 0; i < size; ++i)
    s[i] = static_cast<char>(seed + (i * 7 + i / 2048) % 50 + 1);
  return s;
}

class SaveRun : public testsupport::MainForm {
 protected:
  // Builds three files: x.bin of 40 sectors, y.bin of 300 sectors plus 100 bytes, and z.bin of 5
  // sectors. It serves them through a fault disc registered in the table with label SAMPLE.
  // readDelay slows each read so that a button press can land in the middle of a file.
  void MountDisc(std::chrono::microseconds readDelay = {}) {
    const fs::path source = dir.path() / "source";
    fs::create_directories(source / "a" / "b");
    originals["a/b/x.bin"] = Pattern(40 * kSector, 'A');
    originals["a/y.bin"] = Pattern(300 * kSector + 100, 'B');
    originals["z.bin"] = Pattern(5 * kSector, 'C');
    for (const auto& [name, bytes] : originals) testsupport::WriteFileBytes(source / name, bytes);
    testsupport::FaultDiscOptions options;
    options.readDelay = readDelay;
    // Sectors 3 and 7..8 of x.bin stay unreadable.
    disc.emplace(source, "bad /a/b/x.bin 3s 4s\nbad /a/b/x.bin 7s 9s\n", options);
    table.AddDisc(disc->mountPoint().string(), "SAMPLE");
    mounts.push_back(Mount(disc->mountPoint()));
  }

  // Selects the row for the fault disc's mount point, enters target and waits for the scan. It
  // also records every URL the opener finishes with in opened.
  std::unique_ptr<TMainForm> OpenOnFilePage() {
    auto w = Open();
    for (int i = 0; i < w->tvDrive->topLevelItemCount(); ++i)
      if (w->tvDrive->topLevelItem(i)->text(0).startsWith(
              QString::fromStdString(disc->mountPoint().string())))
        w->tvDrive->setCurrentItem(w->tvDrive->topLevelItem(i));
    w->btnNext->click();
    w->edtRestoreDir->setText(QString::fromStdString(target.string()));
    w->btnNext->click();
    WaitForRun(*w);
    EXPECT_EQ(w->ActivePageIndex(), 2);
    QObject::connect(&w->UrlOpener(), &TUrlOpener::Finished,
                     [this](const QString& url, int) { opened << url; });
    return w;
  }
  // A depth-first walk. fetchMore runs before rowCount so lazily filled folders show their
  // children. Children are pushed in reverse, so they are visited in row order. A prefix matches
  // any row, folder or file, at any depth.
  static void Tick(TMainForm& w, const QString& text) {
    // Every row whose text begins so, opening folders on the way.
    QAbstractItemModel* m = w.tvFiles->model();
    std::vector<QModelIndex> pending{m->index(0, 0)};
    while (!pending.empty()) {
      const QModelIndex i = pending.back();
      pending.pop_back();
      if (i.data().toString().startsWith(text)) m->setData(i, Qt::Checked, Qt::CheckStateRole);
      if (m->canFetchMore(i)) m->fetchMore(i);
      for (int r = m->rowCount(i); r > 0; --r) pending.push_back(m->index(r - 1, 0, i));
    }
  }
  // Drops the empty last piece that a final newline leaves after split.
  static QStringList LogLines(TMainForm& w) {
    QStringList lines = w.reRestoreLog->toPlainText().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
  }
  // The colour of the log's text at the first occurrence of a piece of text.
  static QColor ColourAt(TMainForm& w, const QString& text) {
    // charFormat reports the character before the cursor, so the cursor is placed one past the
    // start of the match to read its first character. If the text is missing, an invalid QColor is
    // returned.
    QTextCursor c = w.reRestoreLog->document()->find(text);
    if (c.isNull()) return {};
    QTextCursor at(w.reRestoreLog->document());
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat().foreground().color();
  }
  static QString Line(const std::string& name, const std::string& rest) {
    return QString::fromStdString(NameField(name) + rest);
  }
  // The error log's whole contents, read from the file LogFile names.
  std::string ErrLog() const { return testsupport::ReadFileBytes(LogFile().FileName()); }

  // Presses a progress window button once the given file is partly saved.
  void PressDuring(const QString& fileEnd, bool skip) {
    // Polls every millisecond, because the progress window exists only while the run is going. It
    // clicks Skip or Cancel once the window shows a file ending in fileEnd and some of that file's
    // bytes are saved.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, fileEnd, skip] {
      if (SaveProgressForm && SaveProgressForm->FileName().endsWith(fileEnd) &&
          SaveProgressForm->FileSaved() > 0) {
        poll->stop();
        poll->deleteLater();
        (skip ? SaveProgressForm->btnSkip : SaveProgressForm->btnCancel)->click();
      }
    });
    poll->start(1);
  }

  // The relative path of each file on the disc, mapped to its bytes; these are also the expected
  // contents.
  std::map<std::string, std::string> originals;
  std::optional<testsupport::FaultDisc> disc;
  // Made canonical so it compares equal to the targets that the damage records store.
  fs::path target = fs::canonical(dir.path()) / "hdd" / "restored";
  QStringList opened;
};

TEST_F(SaveRun, SavesTheTickedFilesWithZerosInTheBadSectorsAndSaysSo) {
  MountDisc();
  auto w = OpenOnFilePage();
  Tick(*w, "a");
  Tick(*w, "z.bin");
  w->btnNext->click();  // Save
  WaitForRun(*w);
  EXPECT_EQ(w->ActivePageIndex(), 3);
  EXPECT_EQ(LogLines(*w),
            QStringList({Line("a/b/x.bin", "saved (3 unreadable sectors filled with zeros)"),
                         Line("a/y.bin", "saved"), Line("z.bin", "saved")}));
  std::string expected = originals["a/b/x.bin"];
  // Sectors 3, 7 and 8 start at bytes 6144, 14336 and 16384; each is replaced by 2048 zeros.
  for (int s : {3, 7, 8}) expected.replace(s * kSector, kSector, std::string(kSector, '\0'));
  EXPECT_TRUE(testsupport::ReadFileBytes(target / "a/b/x.bin") == expected)
      << "zeros exactly in sectors 3, 7 and 8";
  EXPECT_TRUE(testsupport::ReadFileBytes(target / "a/y.bin") == originals["a/y.bin"]);
  EXPECT_TRUE(testsupport::ReadFileBytes(target / "z.bin") == originals["z.bin"]);
  // The damaged file, and it alone, has a record for a retry of its zero-filled sectors.
  const auto records = TDamageStore(home.home() / "Damage records").List();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].DiscPath, "a/b/x.bin");
  EXPECT_EQ(records[0].Target, target / "a/b/x.bin");
  EXPECT_EQ(records[0].Disc, ReadDiscIdentity(table, disc->mountPoint().string()));
  EXPECT_EQ(records[0].Disc.Label, "SAMPLE");
  EXPECT_EQ(records[0].Map.Unreadable,
            (std::vector<TByteRange>{{3 * kSector, kSector}, {7 * kSector, 2 * kSector}}));
  EXPECT_EQ(ColourAt(*w, "a/b/x.bin"), QColor(2, 80, 125));
  EXPECT_EQ(ColourAt(*w, "saved"), QColor(0, 128, 0));
  EXPECT_EQ(ColourAt(*w, "3 unreadable"), QColor(255, 0, 0));
  EXPECT_EQ(SaveProgressForm, nullptr) << "the progress window is gone after the run";
  EXPECT_TRUE(w->btnNext->isEnabled());
  EXPECT_EQ(w->btnNext->text(), "Exit  ");
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return !opened.isEmpty(); }, 30000));  // the opener ends on its own
  EXPECT_EQ(opened, QStringList({QString::fromStdString(target.string())}));
}

// The open map windows' lists of ranges.
std::vector<QStringList> OpenMaps() {
  std::vector<QStringList> maps;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* map = qobject_cast<TDamageMapForm*>(w); map && map->isVisible()) {
      QStringList ranges;
      for (int i = 0; i < map->lvRanges->count(); ++i) ranges << map->lvRanges->item(i)->text();
      maps.push_back(ranges);
    }
  return maps;
}

// A click on the first characters of a line of the restore log.
void ClickLine(TMainForm& w, int ALine) {
  // Moving two characters into the line makes the click land on its text. cursorRect gives the
  // spot in viewport coordinates.
  QTextCursor at(w.reRestoreLog->document()->findBlockByNumber(ALine));
  at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
  QTest::mouseClick(w.reRestoreLog->viewport(), Qt::LeftButton, {},
                    w.reRestoreLog->cursorRect(at).center());
}

// A record's ranges are listed with inclusive ends. 6144 plus 2048 bytes ends at 8191, and 14336
// plus 4096 bytes ends at 18431.
TEST_F(SaveRun, ADamagedFilesLineOpensItsMapAndItsRecordOffersARetry) {
  MountDisc();
  auto w = OpenOnFilePage();
  Tick(*w, "a");
  w->btnNext->click();
  WaitForRun(*w);
  ASSERT_EQ(LogLines(*w).size(), 2);
  EXPECT_TRUE(w->btnRetryDamaged->isVisible());
  EXPECT_TRUE(w->btnRetryDamaged->isEnabled());
  const std::vector<TDamageRecord> records = TDamageStore(FDamageRecords).List();
  ASSERT_EQ(records.size(), 1u) << "a record for x.bin alone";
  EXPECT_EQ(records[0].DiscPath, fs::path("a/b/x.bin"));
  EXPECT_EQ(records[0].Target, target / "a/b/x.bin");
  EXPECT_EQ(records[0].Map.Unreadable,
            (std::vector<TByteRange>{{3 * kSector, kSector}, {7 * kSector, 2 * kSector}}));

  ClickLine(*w, 1);  // y.bin, saved whole
  EXPECT_TRUE(OpenMaps().empty());
  ClickLine(*w, 0);
  ASSERT_TRUE(QTest::qWaitFor([] { return !OpenMaps().empty(); }, 5000));
  EXPECT_EQ(OpenMaps(), (std::vector<QStringList>{{"bytes 6144 to 8191 (2048 bytes)",
                                                   "bytes 14336 to 18431 (4096 bytes)"}}));
  // The map windows are top-level, so they are closed here to keep them from outliving the test.
  for (QWidget* map : QApplication::topLevelWidgets())
    if (qobject_cast<TDamageMapForm*>(map)) map->close();
}

TEST_F(SaveRun, NoRetryWhenNoFileIsDamaged) {
  MountDisc();
  auto w = OpenOnFilePage();
  Tick(*w, "z.bin");
  w->btnNext->click();
  WaitForRun(*w);
  EXPECT_EQ(LogLines(*w), QStringList({Line("z.bin", "saved")}));
  EXPECT_FALSE(w->btnRetryDamaged->isVisible());
  EXPECT_FALSE(w->lblDamageHint->isVisible());
  EXPECT_TRUE(TDamageStore(FDamageRecords).List().empty());
}

// y.bin is left shorter than its original. The skip is shown in red and written to the error log.
TEST_F(SaveRun, SkipInTheMiddleOfAFileGoesOnWithTheNext) {
  MountDisc(std::chrono::milliseconds(5));
  auto w = OpenOnFilePage();
  Tick(*w, "a");
  Tick(*w, "z.bin");
  PressDuring("y.bin", true);
  w->btnNext->click();
  WaitForRun(*w);
  EXPECT_EQ(LogLines(*w),
            QStringList({Line("a/b/x.bin", "saved (3 unreadable sectors filled with zeros)"),
                         Line("a/y.bin", "skipped"), Line("z.bin", "saved")}));
  EXPECT_LT(fs::file_size(target / "a/y.bin"), originals["a/y.bin"].size());
  EXPECT_EQ(ColourAt(*w, "skipped"), QColor(255, 0, 0));
  EXPECT_NE(ErrLog().find("  File \"y.bin\" is skipped.\r\n"), std::string::npos);
}

// The run stops at y.bin, so z.bin is never created, yet the target folder is still opened once.
TEST_F(SaveRun, CancelDuringTheSecondOfThreeEndsTheRunAndStillOpensTheFolder) {
  MountDisc(std::chrono::milliseconds(5));
  auto w = OpenOnFilePage();
  Tick(*w, "a");
  Tick(*w, "z.bin");
  PressDuring("y.bin", false);
  w->btnNext->click();
  WaitForRun(*w);
  EXPECT_EQ(LogLines(*w),
            QStringList({Line("a/b/x.bin", "saved (3 unreadable sectors filled with zeros)"),
                         Line("a/y.bin", "canceled")}));
  EXPECT_FALSE(fs::exists(target / "z.bin"));
  EXPECT_NE(ErrLog().find("  File \"y.bin\" is canceled.\r\n"), std::string::npos);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !opened.isEmpty(); }, 30000));
  EXPECT_EQ(opened.size(), 1);
}

// w is captured by reference because the timer fires while the run is going. The close is held
// until the run ends, and the file being saved is logged as canceled.
TEST_F(SaveRun, ClosingDuringARunCancelsItAndClosesAfterwards) {
  MountDisc(std::chrono::milliseconds(5));
  auto w = OpenOnFilePage();
  Tick(*w, "a");
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &w] {
    if (SaveProgressForm && SaveProgressForm->FileSaved() > 0) {
      poll->stop();
      poll->deleteLater();
      w->close();
    }
  });
  poll->start(1);
  w->btnNext->click();
  WaitForRun(*w);
  EXPECT_FALSE(w->isVisible()) << "closed once the run had ended";
  ASSERT_EQ(LogLines(*w).size(), 1);
  EXPECT_EQ(LogLines(*w)[0], Line("a/b/x.bin", "canceled"));
}

// After the save, Prev returns to the file page. Unmounting then removes the disc, and it is also
// removed from mounts. Save must then report the drive as unavailable, go back to the drive page
// and leave the earlier log lines as they were.
TEST_F(SaveRun, ADiscGoneBeforeSaveReturnsToTheDrivePageAndKeepsTheLog) {
  MountDisc();
  auto w = OpenOnFilePage();
  Tick(*w, "z.bin");
  w->btnNext->click();
  WaitForRun(*w);
  ASSERT_EQ(LogLines(*w), QStringList({Line("z.bin", "saved")}));
  w->btnPrev->click();
  ASSERT_EQ(w->ActivePageIndex(), 2);
  disc->unmount();
  std::erase_if(mounts, [&](const auto& m) { return m.mountPoint == disc->mountPoint(); });
  QString said;
  AnswerTheBox(&said);
  w->btnNext->click();
  EXPECT_TRUE(said.contains(" is not available.\r\n\r\nInsert disk into a drive"))
      << said.toStdString();
  EXPECT_EQ(w->ActivePageIndex(), 0);
  EXPECT_EQ(LogLines(*w), QStringList({Line("z.bin", "saved")}));
  EXPECT_NE(ErrLog().find(" is not available.\r\n\r\n"), std::string::npos) << ErrLog();
}

// The same mount point now carries another label, so the disc's identity differs from the scanned
// one. Save then treats the drive as unavailable and writes nothing.
TEST_F(SaveRun, AnotherDiscInTheDriveSinceTheScanIsADriveError) {
  MountDisc();
  auto w = OpenOnFilePage();
  Tick(*w, "z.bin");
  table.AddDisc(disc->mountPoint().string(), "ANOTHER_DISC");
  QString said;
  AnswerTheBox(&said);
  w->btnNext->click();
  EXPECT_TRUE(said.contains(" is not available.")) << said.toStdString();
  EXPECT_EQ(w->ActivePageIndex(), 0);
  EXPECT_FALSE(fs::exists(target / "z.bin"));
}

}  // namespace
