#include "wizard/RetryJob.h"

#include "engine/DiscIdentity.h"
#include "platform/DriveSpeed.h"

namespace {

// A drive whose speed cannot be set at all (a disc image, a folder): the
// retry says why it read at the drive's own speed.
class TFixedSpeed : public platform::IDriveSpeed {
 public:
  explicit TFixedSpeed(std::string AReason) : FReason(std::move(AReason)) {}
  bool SetReadSpeed(int, std::string& AError) override {
    AError = FReason;
    return false;
  }

 private:
  std::string FReason;
};

}  // namespace

TRetryJob::TRetryJob(TRetryJobSetup ASetup, TRetryEventProc AOnEvent, QObject* AParent)
    : TJob(AParent), FSetup(std::move(ASetup)), FOnEvent(std::move(AOnEvent)) {}

TRetryJob::~TRetryJob() {
  FCancel = true;  // a retry in progress stops before its next read
  FSetup.Request->Close();
  Abandon();
}

void TRetryJob::Run() {
  TDamageStore store(FSetup.RecordsFolder);
  std::unique_ptr<platform::IDriveSpeed> speed;
  if (FSetup.Options.Speed > 0) {
    std::string error;
    speed = platform::OpenDriveSpeed(FSetup.Drive, error);
    if (!speed) speed = std::make_unique<TFixedSpeed>(error);
  }
  // Read here, not on the window's thread: a drive may take seconds to answer.
  const TDiscIdentity inDrive = ReadDiscIdentity(*FSetup.DriveTable, FSetup.Drive);
  TDamageRetry retry(
      store, FSetup.Io.Opener ? *FSetup.Io.Opener : platform::SystemUnbufferedOpener(),
      FSetup.Io.TargetCreator ? *FSetup.Io.TargetCreator : platform::SystemTargetCreator(),
      speed.get());
  FSummary = retry.Run(
      FSetup.Records, FSetup.Drive, inDrive, FSetup.Options,
      [this](const TRetryEvent& AEvent) { Progress(AEvent); }, &FCancel);
}

void TRetryJob::Progress(const TRetryEvent& AEvent) {
  Post([this, event = AEvent] { FOnEvent(event); });
  if (FSetup.Request->Take() == spcCancel) FCancel = true;
}
