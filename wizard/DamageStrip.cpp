#include "wizard/DamageStrip.h"

#include <algorithm>
#include <iterator>

void TDamageStrip::Start(std::int64_t ASize) {
  FSize = std::max<std::int64_t>(ASize, 0);
  FStretches.clear();
  if (FSize > 0) FStretches[0] = {FSize, TCellState::Pending};
}

void TDamageStrip::SetResult(std::int64_t ASize, const std::vector<TByteRange>& AZeros) {
  Start(ASize);
  MarkGood(0, FSize);
  for (const TByteRange& range : AZeros) MarkBad(range.Offset, range.Length);
}

void TDamageStrip::MarkGood(std::int64_t AOffset, std::int64_t ALength) {
  Mark(AOffset, ALength, TCellState::Good);
}

void TDamageStrip::MarkBad(std::int64_t AOffset, std::int64_t ALength) {
  Mark(AOffset, ALength, TCellState::Bad);
}

void TDamageStrip::MarkPending(std::int64_t AOffset, std::int64_t ALength) {
  Mark(AOffset, ALength, TCellState::Pending);
}

void TDamageStrip::Mark(std::int64_t AOffset, std::int64_t ALength, TCellState AState) {
  const std::int64_t from = std::max<std::int64_t>(AOffset, 0);
  const std::int64_t to = std::min(FSize, AOffset + std::max<std::int64_t>(ALength, 0));
  if (from >= to) return;
  // Cuts the stretch holding `at` in two, so that a stretch starts there.
  const auto splitAt = [this](std::int64_t AAt) {
    if (AAt >= FSize) return;
    auto holder = std::prev(FStretches.upper_bound(AAt));
    if (holder->first == AAt) return;
    FStretches[AAt] = holder->second;
    holder->second.End = AAt;
  };
  splitAt(from);
  splitAt(to);
  FStretches.erase(FStretches.lower_bound(from), FStretches.lower_bound(to));
  auto placed = FStretches.emplace(from, TStretch{to, AState}).first;
  // Joins the new stretch to neighbours of the same state.
  if (auto next = std::next(placed); next != FStretches.end() && next->second.State == AState) {
    placed->second.End = next->second.End;
    FStretches.erase(next);
  }
  if (placed != FStretches.begin()) {
    auto before = std::prev(placed);
    if (before->second.State == AState) {
      before->second.End = placed->second.End;
      FStretches.erase(placed);
    }
  }
}

std::vector<TByteRange> TDamageStrip::BadRanges() const {
  std::vector<TByteRange> ranges;
  for (const auto& [start, stretch] : FStretches)
    if (stretch.State == TCellState::Bad)
      ranges.push_back({.Offset = start, .Length = stretch.End - start});
  return ranges;
}

std::int64_t TDamageStrip::BadBytes() const {
  std::int64_t bytes = 0;
  for (const TByteRange& range : BadRanges()) bytes += range.Length;
  return bytes;
}

TByteRange TDamageStrip::CellRange(int AIndex, int ACells) const {
  if (ACells <= 0) return {};
  // Equal shares without a product that could overflow: the remainder's
  // bytes go one each to the first cells.
  const std::int64_t share = FSize / ACells;
  const std::int64_t extra = FSize % ACells;
  const auto begin = [&](std::int64_t AIndex) { return AIndex * share + std::min(AIndex, extra); };
  return {.Offset = begin(AIndex), .Length = begin(AIndex + 1) - begin(AIndex)};
}

std::vector<TCellState> TDamageStrip::Cells(int ACount) const {
  const auto count = static_cast<int>(std::min<std::int64_t>(std::max(ACount, 0), FSize));
  std::vector<TCellState> cells(static_cast<std::size_t>(count), TCellState::Good);
  auto stretch = FStretches.begin();
  for (int i = 0; i < count; ++i) {
    const TByteRange cell = CellRange(i, count);
    const std::int64_t cellEnd = cell.Offset + cell.Length;
    while (stretch->second.End <= cell.Offset) ++stretch;
    // The stretches this cell overlaps; the last may reach into the next cell.
    for (auto s = stretch; s != FStretches.end() && s->first < cellEnd; ++s) {
      if (s->second.State == TCellState::Bad) {
        cells[static_cast<std::size_t>(i)] = TCellState::Bad;
        break;
      }
      if (s->second.State == TCellState::Pending)
        cells[static_cast<std::size_t>(i)] = TCellState::Pending;
    }
  }
  return cells;
}

std::string RangeText(const TByteRange& ARange) {
  return "bytes " + std::to_string(ARange.Offset) + " to " +
         std::to_string(ARange.Offset + ARange.Length - 1) + " (" + std::to_string(ARange.Length) +
         (ARange.Length == 1 ? " byte)" : " bytes)");
}

std::string DamageDescription(const std::vector<TByteRange>& ARanges, int AMaxListed) {
  if (ARanges.empty()) return "No unreadable areas";
  const auto count = static_cast<int>(ARanges.size());
  std::string text = std::to_string(count) +
                     (count == 1 ? " unreadable area: bytes " : " unreadable areas: bytes ");
  const int listed = std::min(count, std::max(AMaxListed, 1));
  for (int i = 0; i < listed; ++i) {
    const TByteRange& range = ARanges[static_cast<std::size_t>(i)];
    if (i > 0) text += ", ";
    text += std::to_string(range.Offset) + " to " + std::to_string(range.Offset + range.Length - 1);
  }
  if (listed < count) text += " and " + std::to_string(count - listed) + " more";
  return text;
}

std::string DamageSummary(std::int64_t ASize, const std::vector<TByteRange>& AZeros) {
  if (AZeros.empty()) return "No unreadable areas";
  std::int64_t zeros = 0;
  for (const TByteRange& range : AZeros) zeros += range.Length;
  const auto count = AZeros.size();
  return std::to_string(count) + (count == 1 ? " unreadable area; " : " unreadable areas; ") +
         std::to_string(zeros) + " of " + std::to_string(ASize) + " bytes filled with zeros";
}
