// TMainForm's damaged files: the map of a file from its restore-log line,
// the retry of the run's damaged files from the log page, and the records of
// earlier runs from the File menu. The retry runs as a job with the progress
// window, as the save does.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "diagnostics/uMAVCallStack.h"
#include "platform/EscapeForDisplay.h"
#include "wizard/DamageMapForm.h"
#include "wizard/DamageRecordsForm.h"
#include "wizard/RestoreRun.h"
#include "wizard/RetryDialog.h"
#include "wizard/RetryJob.h"
#include "wizard/WizardPages.h"
#include "wizard/uMAVDialogs.h"
#include "wizard/uMain.h"
#include "wizard/uSaveProgressForm.h"

namespace {

// Clicks on the restore log's lines, and Enter on the caret's line: the line
// (block) number goes to the window, which opens that file's map when the
// line is a damaged file's. A click that selects text opens nothing.
class TLogLineWatcher : public QObject {
 public:
  TLogLineWatcher(QTextEdit* ALog, std::function<bool(int)> AIsMapLine,
                  std::function<void(int)> AOpen)
      : QObject(ALog),
        FLog(ALog),
        FViewport(ALog->viewport()),
        FIsMapLine(std::move(AIsMapLine)),
        FOpen(std::move(AOpen)) {
    FViewport->installEventFilter(this);
    ALog->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    // Compared by address only: the log may be in its destructor.
    if (AWatched == FViewport && AEvent->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(AEvent);
      if (mouse->button() == Qt::LeftButton && !FLog->textCursor().hasSelection()) {
        const int line = FLog->cursorForPosition(mouse->position().toPoint()).blockNumber();
        if (FIsMapLine(line)) FOpen(line);
      }
    } else if (AWatched == FLog &&
               (AEvent->type() == QEvent::ShortcutOverride || AEvent->type() == QEvent::KeyPress)) {
      // Enter on a damaged file's line is its map, not the wizard's Next.
      auto* key = static_cast<QKeyEvent*>(AEvent);
      const int line = FLog->textCursor().blockNumber();
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && FIsMapLine(line)) {
        AEvent->accept();
        if (AEvent->type() == QEvent::KeyPress) FOpen(line);
        return AEvent->type() == QEvent::KeyPress;
      }
    }
    return false;
  }

 private:
  QTextEdit* FLog;
  QWidget* FViewport;
  std::function<bool(int)> FIsMapLine;
  std::function<void(int)> FOpen;
};

QColor Colour(TRgb AColour) { return {AColour.r, AColour.g, AColour.b}; }

}  // namespace

void TMainForm::WatchLogLines() {
  new TLogLineWatcher(
      reRestoreLog, [this](int ALine) { return FDamagedLines.contains(ALine); },
      [this](int ALine) { ShowDamageMapOfLine(ALine); });
}

void TMainForm::FileSavedWithDamage(int ALine, TDamagedFile AFile) {
  FDamagedLines[ALine] = std::move(AFile);
}

void TMainForm::ShowDamageMapOfLine(int ALine) {
  const auto found = FDamagedLines.find(ALine);
  if (found == FDamagedLines.end()) return;
  ShowDamageMap(found->second, this);
}

void TMainForm::UpdateRetryButton() {
  btnRetryDamaged->setVisible(!FDamagedLines.empty() && !FSources.DamageRecords.empty());
  lblDamageHint->setVisible(!FDamagedLines.empty());
  btnRetryDamaged->setEnabled(!FRunning);
}

std::vector<TDamageRecord> TMainForm::RecordsOfTheRun() const {
  TDamageStore store(FSources.DamageRecords);
  std::vector<TDamageRecord> records;
  for (const auto& [line, file] : FDamagedLines) {
    std::string error;
    if (auto record = store.Load(DamageRecordId(file.Target), error))
      records.push_back(std::move(*record));
  }
  return records;
}

void TMainForm::btnRetryDamagedClick() {
  std::vector<TDamageRecord> records = RecordsOfTheRun();
  if (records.empty()) {
    // Cleared from the list of earlier runs meanwhile: nothing left to retry.
    FDamagedLines.clear();
    UpdateRetryButton();
    ShowErrorOver(this, QStringLiteral("The damage records of these files were cleared."));
    return;
  }
  AskRetry(std::move(records));
}

void TMainForm::miDamagedFilesClick() {
  auto* form = new TDamageRecordsForm(
      FSources.DamageRecords,
      [this](std::vector<TDamageRecord> AChosen) { AskRetry(std::move(AChosen)); }, this);
  form->setAttribute(Qt::WA_DeleteOnClose);
  FRecordsForm = form;
  form->show();
}

void TMainForm::AskRetry(std::vector<TDamageRecord> ARecords) {
  if (FRunning || ARecords.empty()) return;
  auto* dialog = new TRetryDialog(ARecords, *FSources.DriveTable, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  FRetryDialog = dialog;
  connect(dialog, &QDialog::accepted, this, [this, dialog, records = std::move(ARecords)] {
    if (const auto drive = dialog->Drive()) StartRetry(records, *drive, dialog->Options());
  });
  dialog->open();
}

void TMainForm::StartRetry(const std::vector<TDamageRecord>& ARecords, const std::string& ADrive,
                           const TRetryOptions& AOptions) {
  if (FRunning) return;
  CallStack().Clear();
  CallStack().Push("TMForm.RetryDamaged").Params().SetValues("Drive", ADrive);
  if (ActivePageIndex() != wpLog) {
    // The outcome goes to the restore log, after what it holds.
    const QSignalBlocker quiet(pcPages);
    pcPages->setCurrentIndex(wpLog);
    UpdateButtons();
    UpdateHelpContexts();
  }
  DisableUI();
  FRunning = true;
  UpdateRetryButton();
  ShowSaveProgressForm(this);
  SaveProgressForm->SetRetrying();
  std::int64_t missing = 0;
  for (const TDamageRecord& record : ARecords)
    for (const TByteRange& range : record.Map.Unreadable) missing += range.Length;
  SaveProgressForm->SetTotalSize(missing);
  auto* job = new TRetryJob(
      {.Records = ARecords,
       .RecordsFolder = FSources.DamageRecords,
       .Drive = ADrive,
       .DriveTable = FSources.DriveTable,
       .Options = AOptions,
       .Io = FSources.Io,
       .Request = SaveProgressForm->Request()},
      [](const TRetryEvent& AEvent) {
        if (SaveProgressForm) SaveProgressForm->FollowRetry(AEvent);
      },
      this);
  FRunRequest = job->Request();
  job->OnFinished = [this](std::exception_ptr AError) { RetryEnded(AError); };
  FJob = job;
  job->Start();
}

void TMainForm::RetryEnded(std::exception_ptr AError) {
  auto* job = static_cast<TRetryJob*>(FJob);
  FJob = nullptr;
  job->deleteLater();
  FRunRequest.reset();
  FreeSaveProgressForm();
  EnableUI();
  FRunning = false;
  if (AError) {
    UpdateRetryButton();
    ApplicationEvents1Exception(AError);
    if (FCloseRequested) close();
    return;
  }
  CallStack().Pop();
  // One line per file, in the log's columns, and how the drive read.
  QTextCursor cursor(reRestoreLog->document());
  cursor.movePosition(QTextCursor::End);
  const auto insert = [&cursor](const std::string& AText, TRgb AColour) {
    QTextCharFormat format;
    format.setForeground(Colour(AColour));
    cursor.insertText(QString::fromStdString(AText), format);
  };
  for (const TRetryOutcome& outcome : job->Summary().Files) {
    insert(NameField(platform::EscapeForDisplay(outcome.DiscPath)), NameColour);
    insert(outcome.Text(), outcome.Result == TRetryResult::Complete ? SavedColour : ErrorColour);
    insert("\n", NameColour);
  }
  if (!job->Summary().SpeedNote.empty())
    insert("Read speed: " + job->Summary().SpeedNote + "\n", NameColour);
  reRestoreLog->verticalScrollBar()->setValue(reRestoreLog->verticalScrollBar()->maximum());
  // The lines' maps follow the records: a complete file has no map left.
  TDamageStore store(FSources.DamageRecords);
  for (auto line = FDamagedLines.begin(); line != FDamagedLines.end();) {
    std::string error;
    if (auto record = store.Load(DamageRecordId(line->second.Target), error)) {
      line->second.Zeros = record->Map.Unreadable;
      ++line;
    } else {
      line = FDamagedLines.erase(line);
    }
  }
  UpdateRetryButton();
  if (FRecordsForm) FRecordsForm->Reload();
  activateWindow();
  reRestoreLog->setFocus();
  if (FCloseRequested) close();
}
