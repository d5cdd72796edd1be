#pragma once
// TSaveProgressForm: the borderless window that floats above the wizard while
// files are saved. It names the file, shows a bar for the file and one for
// the run with the amount saved, and stores a press of Skip or Cancel until
// the save run collects it. The user cannot close it; the run destroys it.
// Below the bars, the current file as a strip of cells (read, filled with
// zeros, still to read), the read speed of the last seconds, the time since
// the run began and, while no read has failed for a minute, the time left.

#include <QWidget>

#include <filesystem>
#include <vector>

#include "engine/DamageRetry.h"
#include "wizard/ProgressFeed.h"
#include "wizard/SaveProgress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TDamageLegend;
class TDamageStripView;

class TSaveProgressForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStripCells = 64;

  // ANow is the clock of the speed and time figures.
  explicit TSaveProgressForm(
      QWidget* AOwner = nullptr, TReadSpeed::TNow ANow = [] { return TReadSpeed::TClock::now(); });

  QString FileName() const;
  void SetFileName(const QString& AName);
  // A name as the disc holds it, shown on one line (platform::EscapeForDisplay).
  void SetFileName(const std::filesystem::path& AName);
  std::int64_t FileSize() const { return FProgress.FileSize(); }
  void SetFileSize(std::int64_t ASize);
  std::int64_t TotalSize() const { return FProgress.TotalSize(); }
  void SetTotalSize(std::int64_t ASize);
  std::int64_t FileSaved() const { return FProgress.FileSaved(); }
  std::int64_t TotalSaved() const { return FProgress.TotalSaved(); }
  // Returns the pending request and clears it.
  TSaveProgressCancelState CancelState() { return FProgress.CancelState(); }
  void Add(std::int64_t ASavedSize);
  // The request the save job takes Skip and Cancel from.
  const std::shared_ptr<TCancelRequest>& Request() const { return FProgress.Request(); }

  // A copier event, for the strip and the speed figures.
  void Follow(TFileSaveEventType AEvent, const std::filesystem::path& AName, std::int64_t ASize);
  // What the copier reports of the file it has saved: the strip shows it.
  void FileResult(std::int64_t ASize, const std::vector<TByteRange>& AZeros);
  // The window serves a retry of damaged files: its own title, no Skip.
  void SetRetrying();
  // A retry event: the file's name and missing bytes, each sector read again.
  void FollowRetry(const TRetryEvent& AEvent);
  // Renews the speed and time labels (each second, and at each event).
  void ShowSpeed();

  QLabel *Label5, *lblFileName, *Label1, *lblTotalSize;
  QProgressBar *pbFileProgress, *pbTotalProgress;
  QPushButton *btnCancel, *btnSkip;
  TDamageStripView* pbStrip;
  TDamageLegend* pnlLegend;
  QLabel *lblSpeed, *lblElapsed, *lblRemaining;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void btnCancelClick();
  void btnSkipClick() { FProgress.Skip(); }
  void ShowBars();

  TSaveProgress FProgress;
  TProgressFeed FFeed;
  QTimer* FClock;
};

// The window of the running save; null when no save runs.
extern TSaveProgressForm* SaveProgressForm;
// Creates the window when there is none and shows it, centred over AOwner,
// when it is not visible.
void ShowSaveProgressForm(QWidget* AOwner);
void FreeSaveProgressForm();
