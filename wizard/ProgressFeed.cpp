#include "wizard/ProgressFeed.h"

TProgressFeed::TProgressFeed(TReadSpeed::TNow ANow) : FSpeed(std::move(ANow)) {}

void TProgressFeed::Event(TFileSaveEventType AEvent, const std::filesystem::path& AName,
                          std::int64_t ASize) {
  switch (AEvent) {
    case fseStartList:
      FSpeed.Start(ASize);
      break;
    case fseStartFile:
      FStrip.Start(ASize);
      FPosition = 0;
      FFailedAttempts = 0;
      break;
    case fseProgress:
      if (AName.empty() && ASize == 0) {
        FSpeed.Failed();
        ++FFailedAttempts;
        break;
      }
      if (FFailedAttempts >= BadFileRestorator::ReadAttempts) {
        FStrip.MarkBad(FPosition, ASize);
        FSpeed.Passed(ASize);
      } else {
        FStrip.MarkGood(FPosition, ASize);
        FSpeed.Read(ASize);
      }
      FFailedAttempts = 0;
      FPosition += ASize;
      break;
    case fseEndFile:
    case fseEndList:
      break;
  }
}

void TProgressFeed::FileResult(std::int64_t ASize, const std::vector<TByteRange>& AZeros) {
  FStrip.SetResult(ASize, AZeros);
}

void TProgressFeed::RetryEvent(const TRetryEvent& AEvent) {
  switch (AEvent.Type) {
    case TRetryEventType::StartFile:
      FStrip.SetResult(AEvent.Record->TargetSize, {});
      for (const TByteRange& range : AEvent.Record->Map.Unreadable)
        FStrip.MarkPending(range.Offset, range.Length);
      break;
    case TRetryEventType::Sector:
      if (AEvent.Good) {
        FStrip.MarkGood(AEvent.Offset, AEvent.Length);
        FSpeed.Read(AEvent.Length);
      } else {
        FStrip.MarkBad(AEvent.Offset, AEvent.Length);
        FSpeed.Failed();
        FSpeed.Passed(AEvent.Length);
      }
      break;
    case TRetryEventType::EndFile:
      break;
  }
}
