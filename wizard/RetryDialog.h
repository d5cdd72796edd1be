#pragma once
// TRetryDialog asks what a retry of damaged files needs: the disc, which
// may be in any drive (it is found by its identity, off the window's thread,
// again whenever drives change), the read attempts per sector and the read
// speed. Retry is enabled once a drive holds the disc.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "engine/DamageRetry.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TFindDiscJob;

namespace platform {
class IDriveTable;
}

class TRetryDialog : public QDialog {
  Q_OBJECT
 public:
  // The disc wanted is that of the first record.
  TRetryDialog(const std::vector<TDamageRecord>& ARecords, platform::IDriveTable& ATable,
               QWidget* AOwner = nullptr);
  ~TRetryDialog() override;

  // Drives may have come or gone: look for the disc again.
  void DrivesChanged();
  // The drive that holds the disc; nothing while none does.
  const std::optional<std::string>& Drive() const { return FDrive; }
  TRetryOptions Options() const;

  QLabel *lblFiles, *lblDisc, *lblFound;
  QSpinBox* sbAttempts;
  QComboBox* cbSpeed;
  QPushButton *btnRetry, *btnCancel;

 private:
  void Look();
  void Looked();

  platform::IDriveTable& FTable;
  TDiscIdentity FDisc;
  std::optional<std::string> FDrive;
  TFindDiscJob* FFind = nullptr;
  bool FLookAgain = false;
};
