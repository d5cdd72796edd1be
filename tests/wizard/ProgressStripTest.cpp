// The progress window's strip and its speed and time labels offscreen, on a
// clock the test sets: the copier's events paint the current file's cells,
// the labels go from measuring to a speed and an estimate, and after a
// failed read the estimate gives way to "Reading damaged areas" for a
// minute; a retry's events paint the sectors it reads again.

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

#include "wizard/DamageStripView.h"
#include "wizard/uSaveProgressForm.h"

namespace {

using namespace std::chrono_literals;
constexpr std::int64_t kSector = 2048;

class ProgressStrip : public ::testing::Test {
 protected:
  QColor CellColourAt(int AIndex) {
    QImage image(FForm.pbStrip->size(), QImage::Format_RGB32);
    FForm.pbStrip->render(&image);
    return image.pixelColor(FForm.pbStrip->CellRect(AIndex).center());
  }
  std::vector<QString> Labels() {
    FForm.ShowSpeed();
    return {Full(FForm.lblSpeed), Full(FForm.lblElapsed), Full(FForm.lblRemaining)};
  }
  // A label's whole text, as a screen reader reads it (the label may cut it).
  static QString Full(QLabel* ALabel) { return ALabel->accessibleName(); }

  TReadSpeed::TClock::time_point FNow = TReadSpeed::TClock::time_point{} + 1000h;
  TSaveProgressForm FForm{nullptr, [this] { return FNow; }};
};

TEST_F(ProgressStrip, FollowsTheCopiersEventsAndTheClock) {
  FForm.SetTotalSize(100 * 1'500'000);
  FForm.Follow(fseStartFile, "a.bin", 64 * kSector);
  EXPECT_EQ(FForm.pbStrip->CellCount(), TSaveProgressForm::kStripCells);
  EXPECT_EQ(CellColourAt(0), kPendingCellColour);
  EXPECT_EQ(Labels(),
            (std::vector<QString>{"Speed: measuring", "Elapsed: 0:00", "Estimating time left"}));

  FNow += 2s;
  FForm.Follow(fseProgress, "a.bin", 1'500'000);  // the job's sum of two seconds of blocks
  FForm.Follow(fseProgress, "a.bin", 1'500'000);
  EXPECT_EQ(Labels(),
            (std::vector<QString>{"Speed: 1.50 MB/s", "Elapsed: 0:02", "About 1:38 left"}));

  // The next block fails three times; its zeros follow.
  FNow += 1s;
  for (int attempt = 0; attempt < 3; ++attempt) FForm.Follow(fseProgress, {}, 0);
  FForm.Follow(fseProgress, "a.bin", kSector);
  EXPECT_EQ(Full(FForm.lblRemaining), QStringLiteral("Reading damaged areas"));
  FNow += 59s;
  EXPECT_EQ(Labels()[2], QStringLiteral("Reading damaged areas"));
  FNow += 1s;
  EXPECT_EQ(Labels()[2], QStringLiteral("Estimating time left")) << "a minute without failures";
  EXPECT_EQ(Labels()[1], QStringLiteral("Elapsed: 1:03"));
}

TEST_F(ProgressStrip, PaintsTheCurrentFilesCells) {
  FForm.SetTotalSize(4 * kSector);
  FForm.Follow(fseStartFile, "a.bin", 4 * kSector);
  FForm.Follow(fseProgress, "a.bin", kSector);
  for (int attempt = 0; attempt < 3; ++attempt) FForm.Follow(fseProgress, {}, 0);
  FForm.Follow(fseProgress, "a.bin", kSector);
  // Sixteen cells a sector.
  ASSERT_EQ(FForm.pbStrip->CellCount(), TSaveProgressForm::kStripCells);
  EXPECT_EQ(CellColourAt(0), kGoodCellColour);
  EXPECT_EQ(CellColourAt(15), kGoodCellColour);
  EXPECT_EQ(CellColourAt(16), kBadCellColour);
  EXPECT_EQ(CellColourAt(31), kBadCellColour);
  EXPECT_EQ(CellColourAt(32), kPendingCellColour);
  EXPECT_EQ(FForm.pbStrip->accessibleDescription(),
            QStringLiteral("1 unreadable area: bytes 2048 to 4095"));
  FForm.FileResult(4 * kSector, {{kSector, kSector}, {3 * kSector, kSector}});
  EXPECT_EQ(CellColourAt(32), kGoodCellColour);
  EXPECT_EQ(CellColourAt(48), kBadCellColour);
}

TEST_F(ProgressStrip, ARetryPaintsTheSectorsItReadsAgain) {
  TDamageRecord record;
  record.DiscPath = "Photos/beach.raw";
  record.TargetSize = 4 * kSector;
  record.Map = {.Size = 4 * kSector, .Unreadable = {{kSector, 2 * kSector}}};
  FForm.SetRetrying();
  EXPECT_FALSE(FForm.btnSkip->isEnabled()) << "a retry has no file to skip";
  FForm.SetTotalSize(2 * kSector);
  FForm.FollowRetry({.Type = TRetryEventType::StartFile,
                     .Record = &record,
                     .Length = record.TargetSize,
                     .Line = {}});
  EXPECT_EQ(FForm.FileName(), QStringLiteral("Photos/beach.raw"));
  EXPECT_EQ(CellColourAt(15), kGoodCellColour);
  EXPECT_EQ(CellColourAt(16), kPendingCellColour);
  EXPECT_EQ(CellColourAt(47), kPendingCellColour);
  EXPECT_EQ(CellColourAt(48), kGoodCellColour);
  FForm.FollowRetry({.Type = TRetryEventType::Sector,
                     .Record = &record,
                     .Offset = kSector,
                     .Length = kSector,
                     .Good = true,
                     .Attempts = 1,
                     .Line = {}});
  FForm.FollowRetry({.Type = TRetryEventType::Sector,
                     .Record = &record,
                     .Offset = 2 * kSector,
                     .Length = kSector,
                     .Good = false,
                     .Attempts = 3,
                     .Line = {}});
  EXPECT_EQ(CellColourAt(16), kGoodCellColour);
  EXPECT_EQ(CellColourAt(32), kBadCellColour);
  EXPECT_EQ(FForm.TotalSaved(), 2 * kSector);
  EXPECT_EQ(Full(FForm.lblRemaining), QStringLiteral("Reading damaged areas"));
}

}  // namespace
