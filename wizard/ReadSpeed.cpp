#include "wizard/ReadSpeed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Drives.h"

namespace {

constexpr std::chrono::milliseconds kBucket{100};

}  // namespace

TReadSpeed::TReadSpeed(TNow ANow) : FNow(std::move(ANow)), FStart(FNow()) {}

void TReadSpeed::Start(std::int64_t ATotalBytes) {
  FStart = FNow();
  FLastFailure.reset();
  FTotal = ATotalBytes;
  FDone = 0;
  FSamples.clear();
}

void TReadSpeed::Read(std::int64_t ABytes) {
  const auto now = FNow();
  FDone += ABytes;
  if (!FSamples.empty() && now - FSamples.back().At < kBucket)
    FSamples.back().Bytes += ABytes;
  else
    FSamples.push_back({.At = now, .Bytes = ABytes});
  Forget(now);
}

void TReadSpeed::Passed(std::int64_t ABytes) { FDone += ABytes; }

void TReadSpeed::Failed() { FLastFailure = FNow(); }

void TReadSpeed::Forget(TClock::time_point ANow) const {
  while (!FSamples.empty() && ANow - FSamples.front().At > kSpeedWindow) FSamples.pop_front();
}

std::chrono::seconds TReadSpeed::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::seconds>(FNow() - FStart);
}

std::optional<double> TReadSpeed::BytesPerSecond() const {
  const auto now = FNow();
  const auto running = now - FStart;
  if (running < kFirstMeasure) return std::nullopt;
  Forget(now);
  std::int64_t bytes = 0;
  for (const TSample& sample : FSamples) bytes += sample.Bytes;
  const auto span = std::min<TClock::duration>(running, kSpeedWindow);
  return static_cast<double>(bytes) / std::chrono::duration<double>(span).count();
}

bool TReadSpeed::ReadingDamage() const {
  return FLastFailure && FNow() - *FLastFailure < kFailureQuiet;
}

std::optional<std::chrono::seconds> TReadSpeed::Remaining() const {
  if (ReadingDamage()) return std::nullopt;
  const auto speed = BytesPerSecond();
  if (!speed || *speed <= 0) return std::nullopt;
  const double left = static_cast<double>(std::max<std::int64_t>(FTotal - FDone, 0)) / *speed;
  return std::chrono::seconds(static_cast<std::int64_t>(std::ceil(left)));
}

std::string TReadSpeed::SpeedText(const std::string& ADecimalSeparator) const {
  const auto speed = BytesPerSecond();
  if (!speed) return "Speed: measuring";
  return "Speed: " + FormatSize(std::llround(*speed), ADecimalSeparator) + "/s";
}

std::string TReadSpeed::ElapsedText() const { return "Elapsed: " + ClockText(Elapsed()); }

std::string TReadSpeed::RemainingText() const {
  if (ReadingDamage()) return "Reading damaged areas";
  const auto left = Remaining();
  if (!left) return "Estimating time left";
  return "About " + ClockText(*left) + " left";
}

std::string ClockText(std::chrono::seconds ATime) {
  const auto total = std::max<std::int64_t>(ATime.count(), 0);
  const auto hours = total / 3600;
  const auto minutes = total / 60 % 60;
  const auto seconds = total % 60;
  char text[32];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(seconds));
  return text;
}
