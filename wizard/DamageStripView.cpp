#include "wizard/DamageStripView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

QColor CellColour(TCellState AState) {
  switch (AState) {
    case TCellState::Good:
      return kGoodCellColour;
    case TCellState::Bad:
      return kBadCellColour;
    case TCellState::Pending:
      break;
  }
  return kPendingCellColour;
}

TDamageStripView::TDamageStripView(int ACells, QWidget* AParent)
    : QWidget(AParent), FCells(ACells) {
  setAccessibleName(QStringLiteral("Damage map"));
  setAccessibleDescription(QStringLiteral("No file"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TDamageStripView::SetStrip(const TDamageStrip* AStrip) {
  FStrip = AStrip;
  Refresh();
}

void TDamageStripView::Refresh() {
  std::vector<TCellState> cells = FStrip ? FStrip->Cells(FCells) : std::vector<TCellState>{};
  const QString description = FStrip
                                  ? QString::fromStdString(DamageDescription(FStrip->BadRanges()))
                                  : QStringLiteral("No file");
  if (description != accessibleDescription()) setAccessibleDescription(description);
  if (cells == FShown) return;  // most blocks change no cell
  FShown = std::move(cells);
  update();
}

int TDamageStripView::CellCount() const { return static_cast<int>(FShown.size()); }

QRect TDamageStripView::CellRect(int AIndex) const {
  const int count = std::max(CellCount(), 1);
  const QRect inside = rect().adjusted(1, 1, -1, -1);
  const int left = inside.left() + inside.width() * AIndex / count;
  const int right = inside.left() + inside.width() * (AIndex + 1) / count;
  // A gap between cells once they are wide enough to show one; decided for
  // all cells alike, so that the gaps fall evenly.
  const int gap = inside.width() / count >= 4 ? 1 : 0;
  return {left, inside.top(), right - left - gap, inside.height()};
}

QSize TDamageStripView::sizeHint() const { return {FCells * 4 + 2, 18}; }

void TDamageStripView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Mid));
  if (FShown.empty()) {
    painter.fillRect(rect().adjusted(1, 1, -1, -1), kPendingCellColour);
    return;
  }
  for (int i = 0; i < CellCount(); ++i)
    painter.fillRect(CellRect(i), CellColour(FShown[static_cast<std::size_t>(i)]));
}

TDamageLegend::TDamageLegend(QWidget* AParent) : QWidget(AParent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  for (const auto& [state, word] :
       {std::pair{TCellState::Good, "Read"}, std::pair{TCellState::Bad, "Filled with zeros"},
        std::pair{TCellState::Pending, "Still to read"}}) {
    QPixmap swatch(10, 10);
    swatch.fill(CellColour(state));
    auto* box = new QLabel(this);
    box->setPixmap(swatch);
    box->setAccessibleName(QString::fromLatin1(word) + QStringLiteral(" colour"));
    layout->addWidget(box);
    auto* text = new QLabel(QString::fromLatin1(word), this);
    layout->addWidget(text);
    layout->addSpacing(8);
  }
  layout->addStretch(1);
}
