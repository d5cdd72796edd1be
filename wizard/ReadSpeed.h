#pragma once
// The progress window's speed and time figures without a window: the read
// speed of the last seconds, the time since the run began, and an estimate of
// the time left, given only while no read has failed for a minute: a drive
// retrying damaged sectors reads a thousand times slower, and an estimate then
// misleads. The clock is handed in, so that tests set the time.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

class TReadSpeed {
 public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;

  // The speed is the bytes read in this last stretch of time.
  static constexpr std::chrono::seconds kSpeedWindow{5};
  // After a failed read, no estimate for this long.
  static constexpr std::chrono::seconds kFailureQuiet{60};
  // No speed (and no estimate) before the run has gone this long.
  static constexpr std::chrono::seconds kFirstMeasure{1};

  explicit TReadSpeed(TNow ANow = [] { return TClock::now(); });

  // The run begins now; ATotalBytes is what it has to pass in all.
  void Start(std::int64_t ATotalBytes);
  // Bytes read from the disc.
  void Read(std::int64_t ABytes);
  // Bytes passed without reading them (filled with zeros, or skipped): they
  // count as done, not towards the speed.
  void Passed(std::int64_t ABytes);
  // A read attempt failed now.
  void Failed();

  std::chrono::seconds Elapsed() const;
  // Bytes per second over the last kSpeedWindow; none before kFirstMeasure.
  std::optional<double> BytesPerSecond() const;
  // A read failed within the last kFailureQuiet.
  bool ReadingDamage() const;
  // The time left at the present speed; none while ReadingDamage, before a
  // speed is known, or at a speed of 0.
  std::optional<std::chrono::seconds> Remaining() const;

  // The window's three texts: "Speed: 2.40 MB/s" ("Speed: measuring"),
  // "Elapsed: 1:05" ("1:02:03" past an hour), "About 0:42 left"
  // ("Estimating time left"; "Reading damaged areas" after a failure).
  std::string SpeedText(const std::string& ADecimalSeparator) const;
  std::string ElapsedText() const;
  std::string RemainingText() const;

 private:
  struct TSample {
    TClock::time_point At;
    std::int64_t Bytes;
  };
  void Forget(TClock::time_point ANow) const;

  TNow FNow;
  TClock::time_point FStart{};
  std::optional<TClock::time_point> FLastFailure;
  std::int64_t FTotal = 0;
  std::int64_t FDone = 0;
  // Bytes read per tenth of a second, the last kSpeedWindow of them: at most
  // 50 entries however fast the events come.
  mutable std::deque<TSample> FSamples;
};

// "0:42", "12:05", "1:02:03".
std::string ClockText(std::chrono::seconds ATime);
