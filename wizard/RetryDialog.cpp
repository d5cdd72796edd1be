#include "wizard/RetryDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/EscapeForDisplay.h"
#include "wizard/DamageList.h"
#include "wizard/RetryJob.h"

TRetryDialog::TRetryDialog(const std::vector<TDamageRecord>& ARecords,
                           platform::IDriveTable& ATable, QWidget* AOwner)
    : QDialog(AOwner), FTable(ATable) {
  setObjectName(QStringLiteral("RetryDialog"));
  setWindowTitle(QStringLiteral("Retry damaged files"));
  setAccessibleName(windowTitle());
  if (!ARecords.empty()) FDisc = ARecords.front().Disc;
  auto* layout = new QVBoxLayout(this);
  lblFiles = new QLabel(QString::fromStdString(MissingText(ARecords)), this);
  layout->addWidget(lblFiles);
  lblDisc = new QLabel(QStringLiteral("Disc: ") +
                           QString::fromStdString(platform::EscapeForDisplay(DiscText(FDisc))),
                       this);
  lblDisc->setTextFormat(Qt::PlainText);  // a label from a disc is never markup
  layout->addWidget(lblDisc);
  lblFound = new QLabel(this);
  lblFound->setTextFormat(Qt::PlainText);
  lblFound->setWordWrap(true);
  layout->addWidget(lblFound);

  auto* form = new QFormLayout;
  sbAttempts = new QSpinBox(this);
  sbAttempts->setRange(kMinRetryAttempts, kMaxRetryAttempts);
  sbAttempts->setValue(kDefaultRetryAttempts);
  sbAttempts->setAccessibleName(QStringLiteral("Attempts per sector"));
  form->addRow(QStringLiteral("&Attempts per sector:"), sbAttempts);
  cbSpeed = new QComboBox(this);
  for (const TSpeedChoice& choice : kSpeedChoices)
    cbSpeed->addItem(QString::fromLatin1(choice.Caption), choice.Speed);
  cbSpeed->setAccessibleName(QStringLiteral("Read speed"));
  form->addRow(QStringLiteral("Read &speed:"), cbSpeed);
  layout->addLayout(form);
  auto* hint = new QLabel(
      QStringLiteral("A drive often reads a marginal sector at a lower speed, or after the disc "
                     "was cleaned, or in another drive."),
      this);
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto* buttons = new QDialogButtonBox(this);
  btnRetry = buttons->addButton(QStringLiteral("Retry"), QDialogButtonBox::AcceptRole);
  btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnRetry->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  Look();
}

TRetryDialog::~TRetryDialog() { delete FFind; }

TRetryOptions TRetryDialog::Options() const {
  return {.Attempts = sbAttempts->value(), .Speed = cbSpeed->currentData().toInt()};
}

void TRetryDialog::DrivesChanged() {
  if (FFind)
    FLookAgain = true;  // once the running look has ended
  else
    Look();
}

void TRetryDialog::Look() {
  FLookAgain = false;
  btnRetry->setEnabled(false);
  lblFound->setText(QStringLiteral("Looking for the disc\u2026"));
  FFind = new TFindDiscJob(FTable, FDisc, this);
  FFind->OnFinished = [this](std::exception_ptr) { Looked(); };
  FFind->Start();
}

void TRetryDialog::Looked() {
  FDrive = FFind->Found();
  FFind->deleteLater();
  FFind = nullptr;
  if (FLookAgain) {
    Look();
    return;
  }
  if (FDrive)
    lblFound->setText(QStringLiteral("Found in drive ") +
                      QString::fromStdString(platform::EscapeForDisplay(*FDrive)) +
                      QStringLiteral("."));
  else
    lblFound->setText(
        QStringLiteral("Insert this disc into any drive; it is found as soon as it is in."));
  btnRetry->setEnabled(FDrive.has_value());
}
