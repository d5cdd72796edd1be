#pragma once
// The retry of damaged files as a job: TDamageRetry on the worker thread,
// the disc's identity read there too, its events passed to the window's
// thread in order; Cancel comes back through the shared request, taken at
// each event. The summary is read once the job has finished.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BadFileRestorator.h"
#include "engine/DamageRetry.h"
#include "engine/DiscIdentity.h"
#include "wizard/Job.h"
#include "wizard/SaveProgress.h"

// What the job is handed when it is made.
struct TRetryJobSetup {
  std::vector<TDamageRecord> Records;
  std::filesystem::path RecordsFolder;  // the store the records come from
  std::string Drive;                    // the drive that holds their disc now
  platform::IDriveTable* DriveTable = nullptr;
  TRetryOptions Options;
  TRestoratorIo Io = TRestoratorIo::Current();  // the opener and target creator
  std::shared_ptr<TCancelRequest> Request = std::make_shared<TCancelRequest>();
};

// A retry event on the window's thread; its Record points into the job's
// records and lives as long as the job.
using TRetryEventProc = std::function<void(const TRetryEvent& AEvent)>;

class TRetryJob : public TJob {
 public:
  TRetryJob(TRetryJobSetup ASetup, TRetryEventProc AOnEvent, QObject* AParent = nullptr);
  ~TRetryJob() override;

  const std::vector<TDamageRecord>& Records() const { return FSetup.Records; }
  const std::shared_ptr<TCancelRequest>& Request() const { return FSetup.Request; }
  // The outcomes, once the job has finished.
  const TRetrySummary& Summary() const { return FSummary; }

 protected:
  void Run() override;

 private:
  void Progress(const TRetryEvent& AEvent);

  TRetryJobSetup FSetup;
  TRetryEventProc FOnEvent;
  std::atomic<bool> FCancel{false};
  TRetrySummary FSummary;  // written by the worker, read after it has ended
};

// Looks for the drive that holds a disc, off the window's thread: each
// drive's volume is read, which a drive spinning up can hold for seconds.
class TFindDiscJob : public TJob {
 public:
  TFindDiscJob(platform::IDriveTable& ATable, TDiscIdentity ADisc, QObject* AParent = nullptr)
      : TJob(AParent), FTable(ATable), FDisc(std::move(ADisc)) {}
  ~TFindDiscJob() override { Abandon(); }
  // The drive, once the job has finished; nothing when no drive holds it.
  const std::optional<std::string>& Found() const { return FFound; }

 protected:
  void Run() override { FFound = FindDiscDrive(FTable, FDisc); }

 private:
  platform::IDriveTable& FTable;
  TDiscIdentity FDisc;
  std::optional<std::string> FFound;
};
