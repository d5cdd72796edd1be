// The damage strip without a window (cells from marked stretches, the
// description for screen readers), the copier's events turned into a strip,
// then the strip painted offscreen and checked cell by cell by colour, and
// the map window of a saved file.

#include <QImage>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wizard/DamageMapForm.h"
#include "wizard/DamageStrip.h"
#include "wizard/DamageStripView.h"
#include "wizard/ProgressFeed.h"

namespace {

constexpr std::int64_t kSector = 2048;
constexpr auto kG = TCellState::Good;
constexpr auto kB = TCellState::Bad;
constexpr auto kP = TCellState::Pending;

// A map: a file's size, its zero-filled stretches, and what is still to read.
struct MapCase {
  const char* Name;
  std::int64_t Size;
  std::vector<TByteRange> Zeros = {};
  std::vector<TByteRange> Unread = {};
  int Cells = 8;
  std::vector<TCellState> Expected = {};
  std::string Description = {};
};

TDamageStrip MakeStrip(const MapCase& ACase) {
  TDamageStrip strip;
  strip.SetResult(ACase.Size, ACase.Zeros);
  for (const TByteRange& range : ACase.Unread) strip.MarkPending(range.Offset, range.Length);
  return strip;
}

// Eight cells of two sectors each, unless said otherwise.
const MapCase kMaps[] = {
    {.Name = "NoDamage",
     .Size = 16 * kSector,
     .Cells = 8,
     .Expected = {kG, kG, kG, kG, kG, kG, kG, kG},
     .Description = "No unreadable areas"},
    {.Name = "FirstSectorBad",
     .Size = 16 * kSector,
     .Zeros = {{0, kSector}},
     .Cells = 8,
     .Expected = {kB, kG, kG, kG, kG, kG, kG, kG},
     .Description = "1 unreadable area: bytes 0 to 2047"},
    {.Name = "LastSectorBad",
     .Size = 16 * kSector,
     .Zeros = {{15 * kSector, kSector}},
     .Cells = 8,
     .Expected = {kG, kG, kG, kG, kG, kG, kG, kB},
     .Description = "1 unreadable area: bytes 30720 to 32767"},
    {.Name = "ShortLastSectorBad",
     .Size = 15 * kSector + 100,
     .Zeros = {{15 * kSector, 100}},
     .Cells = 8,
     .Expected = {kG, kG, kG, kG, kG, kG, kG, kB},
     .Description = "1 unreadable area: bytes 30720 to 30819"},
    {.Name = "Scattered",
     .Size = 16 * kSector,
     .Zeros = {{3 * kSector, kSector}, {8 * kSector, 2 * kSector}, {13 * kSector, kSector}},
     .Cells = 8,
     .Expected = {kG, kB, kG, kG, kB, kG, kB, kG},
     .Description = "3 unreadable areas: bytes 6144 to 8191, 16384 to 20479, 26624 to 28671"},
    {.Name = "AllBad",
     .Size = 16 * kSector,
     .Zeros = {{0, 16 * kSector}},
     .Cells = 8,
     .Expected = {kB, kB, kB, kB, kB, kB, kB, kB},
     .Description = "1 unreadable area: bytes 0 to 32767"},
    {.Name = "HalfReadWithABadSector",
     .Size = 16 * kSector,
     .Zeros = {{2 * kSector, kSector}},
     .Unread = {{7 * kSector, 9 * kSector}},
     .Cells = 8,
     .Expected = {kG, kB, kG, kP, kP, kP, kP, kP},
     .Description = "1 unreadable area: bytes 4096 to 6143"},
    {.Name = "OneBadByteMakesItsCellBad",
     .Size = 800,
     .Zeros = {{399, 1}},
     .Cells = 4,
     .Expected = {kG, kB, kG, kG},
     .Description = "1 unreadable area: bytes 399 to 399"},
    {.Name = "FewerBytesThanCells",
     .Size = 3,
     .Zeros = {{2, 1}},
     .Cells = 8,
     .Expected = {kG, kG, kB},
     .Description = "1 unreadable area: bytes 2 to 2"},
    {.Name = "EmptyFile",
     .Size = 0,
     .Cells = 8,
     .Expected = {},
     .Description = "No unreadable areas"},
};

const auto kRowName = [](const auto& AInfo) { return std::string(AInfo.param.Name); };

class DamageStripCells : public ::testing::TestWithParam<MapCase> {};

TEST_P(DamageStripCells, FollowTheWorstByteOfEachCell) {
  const TDamageStrip strip = MakeStrip(GetParam());
  EXPECT_EQ(strip.Cells(GetParam().Cells), GetParam().Expected);
  EXPECT_EQ(DamageDescription(strip.BadRanges()), GetParam().Description);
}

INSTANTIATE_TEST_SUITE_P(Maps, DamageStripCells, ::testing::ValuesIn(kMaps), kRowName);

TEST(DamageStrip, CellsShareTheBytesWithoutGapsOrOverlaps) {
  TDamageStrip strip;
  strip.Start(1000);
  std::int64_t next = 0;
  for (int i = 0; i < 7; ++i) {
    const TByteRange cell = strip.CellRange(i, 7);
    EXPECT_EQ(cell.Offset, next) << "cell " << i;
    EXPECT_TRUE(cell.Length == 142 || cell.Length == 143) << "cell " << i;
    next = cell.Offset + cell.Length;
  }
  EXPECT_EQ(next, 1000);
  // A size whose product with the cell count would overflow.
  strip.Start(std::int64_t{1} << 62);
  EXPECT_EQ(strip.CellRange(127, 128).Offset + strip.CellRange(127, 128).Length,
            std::int64_t{1} << 62);
}

TEST(DamageStrip, ARetryTurnsZeroFilledStretchesReadAndKeepsThemJoined) {
  TDamageStrip strip;
  strip.SetResult(20 * kSector,
                  {{2 * kSector, 3 * kSector}, {10 * kSector, kSector}, {18 * kSector, kSector}});
  strip.MarkPending(2 * kSector, 3 * kSector);
  strip.MarkGood(2 * kSector, kSector);
  strip.MarkBad(3 * kSector, kSector);
  strip.MarkGood(4 * kSector, kSector);
  strip.MarkGood(10 * kSector, kSector);
  EXPECT_EQ(strip.BadRanges(),
            (std::vector<TByteRange>{{3 * kSector, kSector}, {18 * kSector, kSector}}));
  EXPECT_EQ(strip.BadBytes(), 2 * kSector);
  strip.MarkGood(-5, 100 * kSector);  // beyond both ends: held to the file
  EXPECT_TRUE(strip.BadRanges().empty());
  EXPECT_EQ(strip.Cells(4), (std::vector<TCellState>{kG, kG, kG, kG}));
}

TEST(DamageStrip, ADescriptionListsAFewAreasAndCountsTheRest) {
  std::vector<TByteRange> ranges;
  for (int i = 0; i < 12; ++i) ranges.push_back({i * 10 * kSector, kSector});
  EXPECT_EQ(DamageDescription(ranges, 2),
            "12 unreadable areas: bytes 0 to 2047, 20480 to 22527 and 10 more");
  EXPECT_EQ(RangeText({2048, 2048}), "bytes 2048 to 4095 (2048 bytes)");
  EXPECT_EQ(DamageSummary(100 * kSector, {{0, kSector}, {4 * kSector, 10}}),
            "2 unreadable areas; 2058 of 204800 bytes filled with zeros");
  EXPECT_EQ(DamageSummary(5, {}), "No unreadable areas");
}

// The copier's events for a 5-sector file whose second sector failed three
// times, as the save job passes them on: a zero run follows the failures.
TEST(ProgressFeed, AZeroRunAfterFailedAttemptsIsBadAndTheRestIsRead) {
  TProgressFeed feed;
  feed.Event(fseStartFile, "a.bin", 5 * kSector);
  EXPECT_EQ(feed.Strip().Cells(5), (std::vector<TCellState>{kP, kP, kP, kP, kP}));
  feed.Event(fseProgress, "a.bin", kSector);
  for (int attempt = 0; attempt < 3; ++attempt) feed.Event(fseProgress, {}, 0);
  EXPECT_TRUE(feed.Speed().ReadingDamage());
  feed.Event(fseProgress, "a.bin", kSector);  // the zeros
  EXPECT_EQ(feed.Strip().Cells(5), (std::vector<TCellState>{kG, kB, kP, kP, kP}));
  feed.Event(fseProgress, "a.bin", kSector);  // summed by the job
  for (int attempt = 0; attempt < 2; ++attempt) feed.Event(fseProgress, {}, 0);
  feed.Event(fseProgress, "a.bin", kSector);  // read at the third attempt
  EXPECT_EQ(feed.Strip().Cells(5), (std::vector<TCellState>{kG, kB, kG, kG, kP}));
  feed.Event(fseProgress, "a.bin", kSector);
  feed.Event(fseEndFile, "a.bin", 5 * kSector);
  EXPECT_EQ(feed.Strip().BadRanges(), (std::vector<TByteRange>{{kSector, kSector}}));
  feed.Event(fseStartFile, "b.bin", kSector);
  EXPECT_EQ(feed.Strip().Cells(2), (std::vector<TCellState>{kP, kP})) << "a new file starts unread";
  feed.FileResult(4 * kSector, {{3 * kSector, kSector}});
  EXPECT_EQ(feed.Strip().Cells(4), (std::vector<TCellState>{kG, kG, kG, kB}));
}

// The strip painted offscreen: the middle of every cell has its state's colour.
class DamageStripPainted : public ::testing::TestWithParam<MapCase> {};

TEST_P(DamageStripPainted, ShowsEachCellInItsColour) {
  const TDamageStrip strip = MakeStrip(GetParam());
  TDamageStripView view(GetParam().Cells);
  view.resize(8 * 20 + 2, 18);
  view.SetStrip(&strip);
  QImage image(view.size(), QImage::Format_RGB32);
  view.render(&image);
  ASSERT_EQ(view.CellCount(), static_cast<int>(GetParam().Expected.size()));
  for (int i = 0; i < view.CellCount(); ++i) {
    const QRect cell = view.CellRect(i);
    EXPECT_EQ(image.pixelColor(cell.center()), CellColour(GetParam().Expected[i])) << "cell " << i;
    EXPECT_EQ(image.pixelColor(cell.topLeft()), CellColour(GetParam().Expected[i])) << "cell " << i;
    EXPECT_EQ(image.pixelColor(cell.bottomRight()), CellColour(GetParam().Expected[i]))
        << "cell " << i;
  }
  EXPECT_EQ(view.accessibleDescription().toStdString(), GetParam().Description);
}

INSTANTIATE_TEST_SUITE_P(Maps, DamageStripPainted, ::testing::ValuesIn(kMaps), kRowName);

TEST(DamageStripView, FollowsItsStripAsItChanges) {
  TDamageStrip strip;
  strip.Start(4 * kSector);
  TDamageStripView view(4);
  view.resize(82, 18);
  view.SetStrip(&strip);
  EXPECT_EQ(view.accessibleDescription(), QStringLiteral("No unreadable areas"));
  strip.MarkGood(0, kSector);
  strip.MarkBad(kSector, kSector);
  view.Refresh();
  QImage image(view.size(), QImage::Format_RGB32);
  view.render(&image);
  EXPECT_EQ(image.pixelColor(view.CellRect(0).center()), kGoodCellColour);
  EXPECT_EQ(image.pixelColor(view.CellRect(1).center()), kBadCellColour);
  EXPECT_EQ(image.pixelColor(view.CellRect(2).center()), kPendingCellColour);
  EXPECT_EQ(view.accessibleDescription(), QStringLiteral("1 unreadable area: bytes 2048 to 4095"));
  view.SetStrip(nullptr);
  EXPECT_EQ(view.CellCount(), 0);
}

TEST(DamageMapForm, ShowsTheFilesStripAndListsItsRanges) {
  const TDamagedFile file{.RelativeName = "Photos/beach.raw",
                          .Target = "/t/Photos/beach.raw",
                          .Size = 256 * kSector,
                          .Zeros = {{0, kSector}, {100 * kSector, 3 * kSector}}};
  TDamageMapForm form(file);
  form.show();
  EXPECT_EQ(form.lblFileName->text(), QStringLiteral("Photos/beach.raw"));
  EXPECT_EQ(form.lblSummary->text(),
            QStringLiteral("2 unreadable areas; 8192 of 524288 bytes filled with zeros"));
  ASSERT_EQ(form.lvRanges->count(), 2);
  EXPECT_EQ(form.lvRanges->item(0)->text(), QStringLiteral("bytes 0 to 2047 (2048 bytes)"));
  EXPECT_EQ(form.lvRanges->item(1)->text(), QStringLiteral("bytes 204800 to 210943 (6144 bytes)"));
  EXPECT_EQ(form.pbStrip->CellCount(), TDamageMapForm::kCells);
  EXPECT_EQ(form.pbStrip->accessibleDescription(),
            QStringLiteral("2 unreadable areas: bytes 0 to 2047, 204800 to 210943"));
  // 256 sectors in 128 cells: two sectors a cell.
  QImage image(form.pbStrip->size(), QImage::Format_RGB32);
  form.pbStrip->render(&image);
  for (int i : {0, 50, 51, 127})
    EXPECT_EQ(image.pixelColor(form.pbStrip->CellRect(i).center()),
              i == 0 || i == 50 || i == 51 ? kBadCellColour : kGoodCellColour)
        << "cell " << i;
}

}  // namespace
