#pragma once
// TDamageStripView paints a TDamageStrip as a row of cells in the colours of
// a rescue map viewer, and tells screen readers where the unreadable areas
// are through its accessible description. TDamageLegend names the colours.

#include <QColor>
#include <QWidget>

#include "wizard/DamageStrip.h"

inline const QColor kGoodCellColour{40, 170, 70};
inline const QColor kBadCellColour{210, 30, 30};
inline const QColor kPendingCellColour{190, 190, 190};

QColor CellColour(TCellState AState);

class TDamageStripView : public QWidget {
  Q_OBJECT
 public:
  // ACells cells at most (fewer for a file of fewer bytes).
  explicit TDamageStripView(int ACells, QWidget* AParent = nullptr);

  // The strip to paint; it must outlive the view or be replaced first.
  void SetStrip(const TDamageStrip* AStrip);
  // The strip has changed: paint it again and renew the description.
  void Refresh();

  int CellCount() const;
  // Where cell AIndex is painted, in the view's coordinates.
  QRect CellRect(int AIndex) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  int FCells;
  const TDamageStrip* FStrip = nullptr;
  std::vector<TCellState> FShown;
};

// A row of three swatches with their words: "Read", "Filled with zeros",
// "Still to read".
class TDamageLegend : public QWidget {
  Q_OBJECT
 public:
  explicit TDamageLegend(QWidget* AParent = nullptr);
};
