#pragma once
// TDamageRecordsForm lists the damage records of earlier runs: each file,
// its disc, how much of it is still filled with zeros and when it was saved.
// The user retries the chosen ones (the main window runs the retry), discards
// them, clears the records older than a month, or opens a file's map.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <vector>

#include "engine/DamageRecords.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class TDamageRecordsForm : public QDialog {
  Q_OBJECT
 public:
  // ARetry runs when the user retries the chosen records.
  TDamageRecordsForm(std::filesystem::path AFolder,
                     std::function<void(std::vector<TDamageRecord>)> ARetry,
                     QWidget* AOwner = nullptr);

  // Reads the records again (after a retry, or a change elsewhere).
  void Reload();
  const std::vector<TDamageRecord>& Records() const { return FRecords; }

  QLabel* lblCount;
  QTreeWidget* lvRecords;
  QPushButton *btnRetry, *btnDiscard, *btnClearOld, *btnClose;

 private:
  std::vector<TDamageRecord> Chosen() const;
  void btnDiscardClick();
  void btnClearOldClick();
  void UpdateButtons();

  TDamageStore FStore;
  std::function<void(std::vector<TDamageRecord>)> FRetry;
  std::vector<TDamageRecord> FRecords;
};
