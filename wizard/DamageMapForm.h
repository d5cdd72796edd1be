#pragma once
// TDamageMapForm: a small window with one saved file's map, the strip drawn
// large with its legend, and its zero-filled byte ranges listed. It opens
// from the file's line in the restore log and closes itself.

#include <QDialog>

#include "wizard/DamageStrip.h"

class QLabel;
class QListWidget;
class QPushButton;
class TDamageStripView;

class TDamageMapForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kCells = 128;

  TDamageMapForm(const TDamagedFile& AFile, QWidget* AOwner = nullptr);

  QLabel *lblFileName, *lblSummary;
  TDamageStripView* pbStrip;
  QListWidget* lvRanges;
  QPushButton* btnClose;

 private:
  TDamageStrip FStrip;
};

// Opens the map of AFile over AOwner (not modal); the window deletes itself
// when closed.
TDamageMapForm* ShowDamageMap(const TDamagedFile& AFile, QWidget* AOwner);
