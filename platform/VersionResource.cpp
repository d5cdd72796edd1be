// The queries of a version block, the same on every system (the block's
// layout is in VersionBlock.h).

#include "platform/VersionResource.h"

#include <algorithm>
#include <cstring>

#include "platform/VersionBlock.h"

namespace platform {

namespace {

// A block shorter than its fixed part, or whose leading 32-bit number is not kVersionBlockLayout,
// is refused by every query. The number is copied out with memcpy, so the span need not be
// aligned.
bool ValidBlock(std::span<const char> ABlock) {
  if (ABlock.size() < kVersionBlockFixedSize) return false;
  std::uint32_t layout = 0;
  std::memcpy(&layout, ABlock.data(), 4);
  return layout == kVersionBlockLayout;
}

// Only ASCII letters are folded; every other byte, including each byte of a multi-byte UTF-8
// character, must match exactly.
bool SameText(std::string_view AOne, std::string_view AOther) {
  return AOne.size() == AOther.size() &&
         std::equal(AOne.begin(), AOne.end(), AOther.begin(), [](char AX, char AY) {
           auto lower = [](char AC) {
             return AC >= 'A' && AC <= 'Z' ? static_cast<char>(AC - 'A' + 'a') : AC;
           };
           return lower(AX) == lower(AY);
         });
}

}  // namespace

std::vector<char> MakeVersionBlock(const std::array<std::uint16_t, 10>& AFixed,
                                   std::string_view AEntries) {
  // The 10 numbers fill bytes 4 to 23, so 4 + 20 = 24 = kVersionBlockFixedSize. The entries are
  // copied as given, so the caller must end each one with its own NUL.
  std::vector<char> block(kVersionBlockFixedSize + AEntries.size());
  const std::uint32_t layout = kVersionBlockLayout;
  std::memcpy(block.data(), &layout, 4);
  std::memcpy(block.data() + 4, AFixed.data(), sizeof(std::uint16_t) * AFixed.size());
  std::memcpy(block.data() + kVersionBlockFixedSize, AEntries.data(), AEntries.size());
  return block;
}

std::uint32_t FileVersionInfoSize(const std::filesystem::path& AFile) {
  return static_cast<std::uint32_t>(LoadVersionBlock(AFile).size());
}

// The buffer is zeroed first, so on false it holds only NULs. False comes both when no block was
// loaded and when the buffer is smaller than the block.
bool ReadFileVersionInfo(const std::filesystem::path& AFile, std::span<char> ABlock) {
  std::fill(ABlock.begin(), ABlock.end(), '\0');
  const auto loaded = LoadVersionBlock(AFile);
  if (loaded.empty() || loaded.size() > ABlock.size()) return false;
  std::copy(loaded.begin(), loaded.end(), ABlock.begin());
  return true;
}

bool QueryVersionValue(std::span<const char> ABlock, std::string_view ASubBlock,
                       std::string_view& AValue) {
  if (!ValidBlock(ABlock)) return false;
  while (!ASubBlock.empty() && ASubBlock.front() == '\\') ASubBlock.remove_prefix(1);
  std::string_view strings(ABlock.data() + kVersionBlockFixedSize,
                           ABlock.size() - kVersionBlockFixedSize);
  while (!strings.empty()) {
    // If the last entry has no NUL, find gives npos and min turns it into the rest of the text.
    const auto end = std::min(strings.find('\0'), strings.size());
    const std::string_view entry = strings.substr(0, end);
    strings.remove_prefix(std::min(end + 1, strings.size()));
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos) continue;  // padding or a damaged entry
    // On duplicate paths the first one wins.
    if (SameText(entry.substr(0, equals), ASubBlock)) {
      AValue = entry.substr(equals + 1);
      return true;
    }
  }
  return false;
}

// After the layout number come file version [0..3], product version [4..7], language [8] and code
// page [9].
bool QueryFixedFileVersion(std::span<const char> ABlock, TFixedFileVersion& AFixed) {
  if (!ValidBlock(ABlock)) return false;
  std::uint16_t values[10];
  std::memcpy(values, ABlock.data() + 4, sizeof values);
  std::copy(values, values + 4, AFixed.FileVersion.begin());
  std::copy(values + 4, values + 8, AFixed.ProductVersion.begin());
  AFixed.Language = values[8];
  AFixed.CodePage = values[9];
  return true;
}

}  // namespace platform
