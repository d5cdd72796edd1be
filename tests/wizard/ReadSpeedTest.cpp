// The progress window's speed and time texts on a clock the test sets: the
// speed of the last seconds, the elapsed time, and an estimate of the time
// left only while no read has failed for a minute.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "wizard/ReadSpeed.h"

namespace {

using namespace std::chrono_literals;
using TMs = std::chrono::milliseconds;

// One step of a run: the clock moves on, then bytes are read or passed, or
// a read fails.
struct Step {
  // After moves the clock before the bytes are counted. Read counts toward both speed and done.
  // Passed counts only toward done. Fails calls Failed.
  TMs After;
  std::int64_t Read = 0;
  std::int64_t Passed = 0;
  bool Fails = false;
};

// Total goes to Start. The three strings are the exact texts expected after the last step.
struct SpeedCase {
  const char* Name;
  std::int64_t Total;
  std::vector<Step> Steps;
  std::string Speed, Elapsed, Remaining;
};

class ReadSpeedTexts : public ::testing::TestWithParam<SpeedCase> {};

// The lambda reads now by reference, so each step's After moves the time TReadSpeed sees.
TEST_P(ReadSpeedTexts, SayWhatTheRunHasDone) {
  auto now = TReadSpeed::TClock::time_point{} + 1000h;
  TReadSpeed speed([&now] { return now; });
  speed.Start(GetParam().Total);
  for (const Step& step : GetParam().Steps) {
    now += step.After;
    if (step.Read) speed.Read(step.Read);
    if (step.Passed) speed.Passed(step.Passed);
    if (step.Fails) speed.Failed();
  }
  EXPECT_EQ(speed.SpeedText("."), GetParam().Speed);
  EXPECT_EQ(speed.ElapsedText(), GetParam().Elapsed);
  EXPECT_EQ(speed.RemainingText(), GetParam().Remaining);
  // Remaining() has a value exactly when the text is an "About" estimate.
  EXPECT_EQ(speed.Remaining().has_value(), GetParam().Remaining.starts_with("About "));
}

// SteadyTwoMegabytesASecond reads 8 MB in 4 s, which is 2 MB/s, leaving 92 MB for 46 s. In
// OnlyTheLastSecondsCount, only the last five seconds count: 7.5 MB / 5 s = 1.5 MB/s, and 492.5 MB
// / 1.5 MB/s = 328.3 s shows as 5:29. ZerosCountAsDone leaves 1 MB at 1.5 MB/s, 0.67 s, shown as
// 0:01, so the seconds left round up. The damaged texts last until 60 s after the failure, as in
// 59 s versus 60 s. PastAnHour's 1,000,000 bytes within the window give 200.00 KB/s.
INSTANTIATE_TEST_SUITE_P(
    States, ReadSpeedTexts,
    ::testing::Values(SpeedCase{.Name = "JustStarted",
                                .Total = 10'000'000,
                                .Steps = {{.After = 500ms, .Read = 1'000'000}},
                                .Speed = "Speed: measuring",
                                .Elapsed = "Elapsed: 0:00",
                                .Remaining = "Estimating time left"},
                      SpeedCase{.Name = "SteadyTwoMegabytesASecond",
                                .Total = 100'000'000,
                                .Steps = {{.After = 1s, .Read = 2'000'000},
                                          {.After = 1s, .Read = 2'000'000},
                                          {.After = 1s, .Read = 2'000'000},
                                          {.After = 1s, .Read = 2'000'000}},
                                .Speed = "Speed: 2.00 MB/s",
                                .Elapsed = "Elapsed: 0:04",
                                .Remaining = "About 0:46 left"},
                      SpeedCase{.Name = "OnlyTheLastSecondsCount",
                                .Total = 1'000'000'000,
                                .Steps = {{.After = 1s, .Read = 500'000'000},
                                          {.After = 10s, .Read = 0},
                                          {.After = 1s, .Read = 1'500'000},
                                          {.After = 4s, .Read = 6'000'000}},
                                .Speed = "Speed: 1.50 MB/s",
                                .Elapsed = "Elapsed: 0:16",
                                .Remaining = "About 5:29 left"},
                      SpeedCase{.Name = "AFailureStopsTheEstimate",
                                .Total = 100'000'000,
                                .Steps = {{.After = 2s, .Read = 6'000'000},
                                          {.After = 1s, .Fails = true},
                                          {.After = 1s, .Passed = 2048}},
                                .Speed = "Speed: 1.50 MB/s",
                                .Elapsed = "Elapsed: 0:04",
                                .Remaining = "Reading damaged areas"},
                      SpeedCase{.Name = "StillDamagedJustUnderAMinuteLater",
                                .Total = 100'000'000,
                                .Steps = {{.After = 2s, .Read = 4'000'000},
                                          {.After = 0s, .Fails = true},
                                          {.After = 59s, .Read = 7'500'000}},
                                .Speed = "Speed: 1.50 MB/s",
                                .Elapsed = "Elapsed: 1:01",
                                .Remaining = "Reading damaged areas"},
                      SpeedCase{.Name = "EstimateBackAMinuteAfterTheLastFailure",
                                .Total = 100'000'000,
                                .Steps = {{.After = 2s, .Read = 4'000'000},
                                          {.After = 0s, .Fails = true},
                                          {.After = 56s, .Read = 5'000'000},
                                          {.After = 4s, .Read = 5'000'000}},
                                .Speed = "Speed: 2.00 MB/s",
                                .Elapsed = "Elapsed: 1:02",
                                .Remaining = "About 0:43 left"},
                      SpeedCase{.Name = "ZerosCountAsDoneNotAsSpeed",
                                .Total = 10'000'000,
                                .Steps = {{.After = 2s, .Read = 3'000'000, .Passed = 6'000'000}},
                                .Speed = "Speed: 1.50 MB/s",
                                .Elapsed = "Elapsed: 0:02",
                                .Remaining = "About 0:01 left"},
                      SpeedCase{.Name = "StalledDriveGivesNoEstimate",
                                .Total = 10'000'000,
                                .Steps = {{.After = 1s, .Read = 1'000'000}, {.After = 6s}},
                                .Speed = "Speed: 0 Bytes/s",
                                .Elapsed = "Elapsed: 0:07",
                                .Remaining = "Estimating time left"},
                      SpeedCase{.Name = "PastAnHour",
                                .Total = 1'000'000,
                                .Steps = {{.After = 3723s, .Read = 1'000'000}},
                                .Speed = "Speed: 200.00 KB/s",
                                .Elapsed = "Elapsed: 1:02:03",
                                .Remaining = "About 0:00 left"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Each of the 100,000 one-millisecond reads lands in some bucket. The result must stay within 3%
// of 2048 bytes per millisecond, not drift with the count of events.
TEST(ReadSpeed, ManyEventsKeepAFewSamples) {
  auto now = TReadSpeed::TClock::time_point{};
  TReadSpeed speed([&now] { return now; });
  speed.Start(0);
  for (int i = 0; i < 100'000; ++i) {
    now += 1ms;
    speed.Read(2048);
  }
  // 2048 bytes a millisecond; the window holds 5 s of 100 ms buckets.
  EXPECT_NEAR(*speed.BytesPerSecond(), 2'048'000, 2'048'000 * 0.03);
}

// Under an hour the form is m:ss, and from an hour it is h:mm:ss. A negative span shows as 0:00.
TEST(ReadSpeed, ClockTextFormats) {
  EXPECT_EQ(ClockText(0s), "0:00");
  EXPECT_EQ(ClockText(65s), "1:05");
  EXPECT_EQ(ClockText(3600s), "1:00:00");
  EXPECT_EQ(ClockText(-3s), "0:00");
}

}  // namespace
