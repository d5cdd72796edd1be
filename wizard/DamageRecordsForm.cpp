/*
 * Lists the stored damage records in a tree with the file, disc, still-missing and saved columns.
 * It lets the user retry, discard or clear old records, and opens a record's map on activation.
 * Reload refills FRecords from the store and rebuilds the rows; each row keeps its index into
 * FRecords in kIndexRole, which Chosen and the map use. Retrying is handed to the caller's FRetry;
 * discarding and clearing act on FStore and then reload.
 */
#include "wizard/DamageRecordsForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>

#include "support/uFunctions.h"
#include "wizard/DamageList.h"
#include "wizard/DamageMapForm.h"

namespace {

// Rows keep their FRecords index so that sorting or selection order never mismatches rows and
// records.
constexpr int kIndexRole = Qt::UserRole;  // the row's place in FRecords

}  // namespace

// FRetry receives copies of the selected records. What a retry does is left to the caller.
TDamageRecordsForm::TDamageRecordsForm(std::filesystem::path AFolder,
                                       std::function<void(std::vector<TDamageRecord>)> ARetry,
                                       QWidget* AOwner)
    : QDialog(AOwner), FStore(std::move(AFolder)), FRetry(std::move(ARetry)) {
  setObjectName(QStringLiteral("DamageRecordsForm"));
  setWindowTitle(QStringLiteral("Damaged files"));
  setAccessibleName(windowTitle());
  auto* layout = new QVBoxLayout(this);
  lblCount = new QLabel(this);
  layout->addWidget(lblCount);
  lvRecords = new QTreeWidget(this);
  lvRecords->setAccessibleName(QStringLiteral("Damaged files"));
  lvRecords->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Disc"),
                              QStringLiteral("Still missing"), QStringLiteral("Saved")});
  lvRecords->setRootIsDecorated(false);
  lvRecords->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvRecords->header()->setStretchLastSection(false);
  lvRecords->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  layout->addWidget(lvRecords, 1);
  auto* buttons = new QHBoxLayout;
  btnRetry = new QPushButton(QStringLiteral("&Retry\u2026"), this);
  btnRetry->setAccessibleName(QStringLiteral("Retry"));
  btnDiscard = new QPushButton(QStringLiteral("&Discard"), this);
  btnClearOld = new QPushButton(QStringLiteral("Clear &old records"), this);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* b : {btnRetry, btnDiscard, btnClearOld}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  connect(btnRetry, &QPushButton::clicked, this, [this] {
    // Does nothing when no row is selected.
    if (auto chosen = Chosen(); !chosen.empty()) FRetry(std::move(chosen));
  });
  connect(btnDiscard, &QPushButton::clicked, this, &TDamageRecordsForm::btnDiscardClick);
  connect(btnClearOld, &QPushButton::clicked, this, &TDamageRecordsForm::btnClearOldClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(lvRecords, &QTreeWidget::itemSelectionChanged, this, &TDamageRecordsForm::UpdateButtons);
  // A double click or Enter on a row: that file's map.
  connect(lvRecords, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* AItem) {
    // The index is valid only until the next Reload rebuilds FRecords and the rows together.
    const TDamageRecord& record =
        FRecords[static_cast<std::size_t>(AItem->data(0, kIndexRole).toInt())];
    // Source is left empty; the map uses only the name, size and zero ranges.
    ShowDamageMap({.RelativeName = record.DiscPath,
                   .Source = {},
                   .Target = record.Target,
                   .Size = record.TargetSize,
                   .Zeros = record.Map.Unreadable},
                  this);
  });
  resize(620, 320);
  // Reload comes after all widgets exist, because it fills lvRecords and lblCount and calls
  // UpdateButtons.
  Reload();
}

void TDamageRecordsForm::Reload() {
  std::vector<std::string> errors;
  FRecords = FStore.List(&errors);
  // A file in the folder that is no record is passed over, but not silently.
  for (const std::string& error : errors)
    WriteErrorMessage(edsSilent, AID_Velmora_Free, 0, "[DamageRecords] " + error);
  lvRecords->clear();
  for (std::size_t i = 0; i < FRecords.size(); ++i) {
    const TDamageRow row = DamageRowOf(FRecords[i]);
    auto* item = new QTreeWidgetItem(
        lvRecords, {QString::fromStdString(row.File), QString::fromStdString(row.Disc),
                    QString::fromStdString(row.Missing), QString::fromStdString(row.Saved)});
    item->setData(0, kIndexRole, static_cast<int>(i));
  }
  // Column 0 stretches, so only the other columns are fitted to their contents.
  for (int c = 1; c < lvRecords->columnCount(); ++c) lvRecords->resizeColumnToContents(c);
  lblCount->setText(FRecords.empty()
                        ? QStringLiteral("No damaged files are recorded.")
                        : QString::fromStdString(MissingText(FRecords)) + QStringLiteral("."));
  // Selecting the first row enables Retry and Discard at once.
  if (lvRecords->topLevelItemCount() > 0) lvRecords->topLevelItem(0)->setSelected(true);
  UpdateButtons();
}

// Copies the selected records in list order, not in the order they were clicked.
std::vector<TDamageRecord> TDamageRecordsForm::Chosen() const {
  std::vector<TDamageRecord> chosen;
  for (int i = 0; i < lvRecords->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = lvRecords->topLevelItem(i); item->isSelected())
      chosen.push_back(FRecords[static_cast<std::size_t>(item->data(0, kIndexRole).toInt())]);
  return chosen;
}

void TDamageRecordsForm::btnDiscardClick() {
  for (const TDamageRecord& record : Chosen()) {
    std::string error;
    // A failed discard is logged and the rest continue; Reload then shows what is left.
    if (!FStore.Discard(record.Id, error))
      WriteErrorMessage(edsSilent, AID_Velmora_Free, 0, "[DamageRecords] " + error);
  }
  Reload();
}

void TDamageRecordsForm::btnClearOldClick() {
  // Clears every record older than kOldRecordAge (30 days), whatever is selected.
  FStore.ClearOlderThan(std::chrono::system_clock::now() - kOldRecordAge);
  Reload();
}

void TDamageRecordsForm::UpdateButtons() {
  const bool chosen = !lvRecords->selectedItems().isEmpty();
  btnRetry->setEnabled(chosen);
  btnDiscard->setEnabled(chosen);
  // Clearing old records needs at least one record, not a selection.
  btnClearOld->setEnabled(!FRecords.empty());
}
