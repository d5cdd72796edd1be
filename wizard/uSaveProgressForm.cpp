/*
 * Builds and runs the borderless progress window of a save or a retry, and the single global
 * instance the save run reaches it through. The form joins two pieces of state: FProgress keeps
 * the bar positions, the sizes and the pending Skip or Cancel request the job reads, and FFeed
 * keeps the damage strip and the read speed figures. SetTotalSize must come first in a run, since
 * it starts the speed count and the one-second clock. After that, copier events arrive through
 * SetFileName, SetFileSize, Add, Follow and FileResult, or through FollowRetry during a retry, and
 * each one redraws the bars, the strip or the labels.
 */
#include "wizard/uSaveProgressForm.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "platform/EscapeForDisplay.h"
#include "platform/LocaleNumber.h"
#include "platform/PathText.h"
#include "wizard/DamageStripView.h"
#include "wizard/uMAVDialogs.h"

// Created by ShowSaveProgressForm and deleted and nulled by FreeSaveProgressForm, so every caller
// outside that pair checks it for null before use.
TSaveProgressForm* SaveProgressForm = nullptr;

namespace {

QLabel* Caption(const QString& text, QWidget* parent, QRect at) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QColor(2, 80, 125));
  l->setPalette(pal);
  l->setGeometry(at);
  return l;
}

QLabel* Value(QWidget* parent, QRect at, bool bold) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);  // a name from a disc is never markup
  QFont f = l->font();
  f.setBold(bold);
  l->setFont(f);
  l->setGeometry(at);
  return l;
}

QProgressBar* Bar(QWidget* parent, QRect at, const QString& name) {
  auto* b = new QProgressBar(parent);
  b->setRange(0, TSaveProgress::BarMax);
  b->setValue(0);
  b->setTextVisible(false);
  b->setGeometry(at);
  b->setAccessibleName(name);
  return b;
}

// Cuts a long text at the end with an ellipsis to fit the label.
void SetElided(QLabel* label, const QString& text) {
  // The tooltip keeps the full, unelided text, and FileName reads the name back from it rather
  // than from the shortened label text.
  label->setToolTip(text);
  label->setAccessibleName(text);
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
}

}  // namespace

TSaveProgressForm::TSaveProgressForm(QWidget* AOwner, TReadSpeed::TNow ANow)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FFeed(std::move(ANow)) {
  setObjectName(QStringLiteral("SaveProgressForm"));
  setWindowTitle(QStringLiteral("Saving files"));
  setAccessibleName(windowTitle());
  // Taller than the two bars alone: the strip, its legend and the speed line.
  setFixedSize(384, 214);
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(0, 0, 384, 214);
  // Every widget sits at a fixed position inside the fixed 384 by 214 panel, so any change to one
  // height has to shift the rows below it by hand.
  Label5 = Caption(QStringLiteral("File:"), panel, {16, 12, 28, 15});
  lblFileName = Value(panel, {44, 12, 325, 15}, true);
  lblFileName->setText(QStringLiteral("..."));
  pbFileProgress = Bar(panel, {16, 31, 353, 18}, QStringLiteral("File progress"));
  Label1 = Caption(QStringLiteral("Total:"), panel, {16, 55, 36, 15});
  lblTotalSize = Value(panel, {54, 55, 315, 15}, false);
  pbTotalProgress = Bar(panel, {16, 74, 353, 18}, QStringLiteral("Total progress"));
  auto* Bevel1 = new QFrame(panel);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  pbStrip = new TDamageStripView(kStripCells, panel);
  pbStrip->setGeometry(16, 98, 353, 16);
  pbStrip->SetStrip(&FFeed.Strip());
  pnlLegend = new TDamageLegend(panel);
  pnlLegend->setGeometry(16, 117, 353, 15);
  lblSpeed = Value(panel, {16, 136, 175, 15}, false);
  lblElapsed = Value(panel, {194, 136, 175, 15}, false);
  lblElapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblRemaining = Value(panel, {16, 153, 353, 15}, false);
  // The bevel is placed after the labels so it lies under the remaining-time line, which ends at
  // 153 + 15 = 168, leaving a gap before the buttons at 181.
  Bevel1->setGeometry(16, 173, 353, 2);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
  btnCancel->setGeometry(72, 181, 105, 25);
  btnCancel->setDefault(true);
  btnSkip = new QPushButton(QStringLiteral("Skip"), panel);
  btnSkip->setGeometry(216, 181, 105, 25);
  Label5->setBuddy(lblFileName);
  // Tab moves from the file bar to Cancel, then to the total bar, then to Skip.
  setTabOrder(pbFileProgress, btnCancel);
  setTabOrder(btnCancel, pbTotalProgress);
  setTabOrder(pbTotalProgress, btnSkip);
  connect(btnCancel, &QPushButton::clicked, this, &TSaveProgressForm::btnCancelClick);
  connect(btnSkip, &QPushButton::clicked, this, &TSaveProgressForm::btnSkipClick);
  // The elapsed time goes on while a read blocks and no event comes.
  FClock = new QTimer(this);
  // The timer only starts in SetTotalSize, so until a total is set the speed labels change only at
  // construction and on events.
  FClock->setInterval(1000);
  connect(FClock, &QTimer::timeout, this, &TSaveProgressForm::ShowSpeed);
  ShowBars();
  ShowSpeed();
}

QString TSaveProgressForm::FileName() const { return lblFileName->toolTip(); }

void TSaveProgressForm::SetFileName(const QString& AName) { SetElided(lblFileName, AName); }

void TSaveProgressForm::SetFileName(const std::filesystem::path& AName) {
  // The path is turned to UTF-8 and escaped so that a name holding control characters still shows
  // on one line.
  SetFileName(QString::fromStdString(platform::EscapeForDisplay(platform::Utf8FromPath(AName))));
}

void TSaveProgressForm::SetFileSize(std::int64_t ASize) {
  FProgress.SetFileSize(ASize);
  ShowBars();
}

void TSaveProgressForm::SetTotalSize(std::int64_t ASize) {
  FProgress.SetTotalSize(ASize);
  // Calling this again restarts the speed measurement from the new total.
  FFeed.Speed().Start(ASize);
  FClock->start();
  ShowBars();
  ShowSpeed();
}

void TSaveProgressForm::Follow(TFileSaveEventType AEvent, const std::filesystem::path& AName,
                               std::int64_t ASize) {
  FFeed.Event(AEvent, AName, ASize);
  pbStrip->Refresh();
  ShowSpeed();
}

void TSaveProgressForm::FileResult(std::int64_t ASize, const std::vector<TByteRange>& AZeros) {
  FFeed.FileResult(ASize, AZeros);
  pbStrip->Refresh();
}

void TSaveProgressForm::SetRetrying() {
  setWindowTitle(QStringLiteral("Retrying damaged files"));
  setAccessibleName(windowTitle());
  btnSkip->setEnabled(false);
}

void TSaveProgressForm::FollowRetry(const TRetryEvent& AEvent) {
  FFeed.RetryEvent(AEvent);
  switch (AEvent.Type) {
    case TRetryEventType::StartFile: {
      SetFileName(AEvent.Record->DiscPath);
      // During a retry the file size is the number of unreadable bytes. For example, ranges of 512
      // and 1024 bytes give 1536, and each Sector event's Add fills the file bar toward it.
      std::int64_t missing = 0;
      for (const TByteRange& range : AEvent.Record->Map.Unreadable) missing += range.Length;
      SetFileSize(missing);
      break;
    }
    case TRetryEventType::Sector:
      Add(AEvent.Length);
      break;
    case TRetryEventType::EndFile:
      break;
  }
  pbStrip->Refresh();
  ShowSpeed();
}

void TSaveProgressForm::ShowSpeed() {
  const TReadSpeed& speed = FFeed.Speed();
  SetElided(lblSpeed, QString::fromStdString(speed.SpeedText(platform::DecimalSeparator())));
  SetElided(lblElapsed, QString::fromStdString(speed.ElapsedText()));
  SetElided(lblRemaining, QString::fromStdString(speed.RemainingText()));
}

void TSaveProgressForm::Add(std::int64_t ASavedSize) {
  FProgress.Add(ASavedSize);
  ShowBars();
}

void TSaveProgressForm::btnCancelClick() {
  // Disabling the button keeps a second press, or CancelRun's check of isEnabled, from cancelling
  // twice.
  FProgress.Cancel();
  // The copier takes the press at its next event, which a blocked read may
  // hold back for seconds: show meanwhile that it was heard.
  btnCancel->setText(QStringLiteral("Cancelling\u2026"));
  btnCancel->setEnabled(false);
}

void TSaveProgressForm::ShowBars() {
  pbFileProgress->setValue(FProgress.FilePosition());
  pbTotalProgress->setValue(FProgress.TotalPosition());
  SetElided(lblTotalSize,
            QString::fromStdString(FProgress.TotalText(platform::DecimalSeparator())));
}

void TSaveProgressForm::closeEvent(QCloseEvent* event) {
  // The system close command and Alt+F4 do nothing here; the window goes only when
  // FreeSaveProgressForm deletes it.
  event->ignore();  // only the save run ends this window
}

void TSaveProgressForm::hideEvent(QHideEvent* event) {
  FProgress.Hidden();
  QWidget::hideEvent(event);
}

void TSaveProgressForm::keyPressEvent(QKeyEvent* event) {
  // Enter presses the default button, Cancel.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter on a focused button, Skip included, presses that button; with the focus anywhere else
    // it presses Cancel.
    QWidget* focused = focusWidget();
    if (auto* b = qobject_cast<QPushButton*>(focused))
      b->click();
    else
      btnCancel->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ShowSaveProgressForm(QWidget* AOwner) {
  if (!SaveProgressForm) SaveProgressForm = new TSaveProgressForm(AOwner);
  // An already visible window is neither moved nor raised again.
  if (SaveProgressForm->isVisible()) return;
  if (QWidget* over = AOwner ? AOwner->window() : nullptr) {
    // The owner's top-level window is taken in global coordinates so that CenteredOver can give
    // the form's screen position.
    const QRect client(over->mapToGlobal(QPoint(0, 0)), over->size());
    SaveProgressForm->move(CenteredOver(client, SaveProgressForm->size()));
  }
  SaveProgressForm->show();
  SaveProgressForm->raise();
}

void FreeSaveProgressForm() {
  // Deleting the form also deletes its clock and progress state, so the next ShowSaveProgressForm
  // starts from a fresh form.
  delete SaveProgressForm;
  SaveProgressForm = nullptr;
}
