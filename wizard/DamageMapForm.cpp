/*
 * Builds a window for one damaged file: a bold name, a summary, a strip of kCells cells drawn from
 * the file's size and zero-filled ranges, a legend, and a list of those ranges. ShowDamageMap
 * creates it without blocking, centres it over its owner's window and lets it delete itself on
 * close.
 */
#include "wizard/DamageMapForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/EscapeForDisplay.h"
#include "wizard/DamageStripView.h"
#include "wizard/uMAVDialogs.h"

TDamageMapForm::TDamageMapForm(const TDamagedFile& AFile, QWidget* AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("DamageMapForm"));
  const QString name =
      QString::fromStdString(platform::EscapeForDisplay(AFile.RelativeName.string()));
  setWindowTitle(QStringLiteral("Damage map of ") + name);
  // The form owns FStrip, and the view below gets only a pointer to it, so the strip lives exactly
  // as long as the form.
  FStrip.SetResult(AFile.Size, AFile.Zeros);

  auto* layout = new QVBoxLayout(this);
  lblFileName = new QLabel(name, this);
  lblFileName->setTextFormat(Qt::PlainText);  // a name from a disc is never markup
  QFont bold = lblFileName->font();
  bold.setBold(true);
  lblFileName->setFont(bold);
  layout->addWidget(lblFileName);
  lblSummary = new QLabel(QString::fromStdString(DamageSummary(AFile.Size, AFile.Zeros)), this);
  layout->addWidget(lblSummary);
  pbStrip = new TDamageStripView(kCells, this);
  pbStrip->setFixedHeight(40);
  // Three pixels per cell plus two: 128 cells give at least 386.
  pbStrip->setMinimumWidth(kCells * 3 + 2);
  pbStrip->SetStrip(&FStrip);
  layout->addWidget(pbStrip);
  layout->addWidget(new TDamageLegend(this));
  auto* caption = new QLabel(QStringLiteral("Filled with zeros:"), this);
  layout->addWidget(caption);
  lvRanges = new QListWidget(this);
  lvRanges->setAccessibleName(caption->text());
  for (const TByteRange& range : AFile.Zeros)
    lvRanges->addItem(QString::fromStdString(RangeText(range)));
  // The buddy lets the caption's mnemonic move focus to the list.
  caption->setBuddy(lvRanges);
  layout->addWidget(lvRanges, 1);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  resize(440, 300);
}

TDamageMapForm* ShowDamageMap(const TDamagedFile& AFile, QWidget* AOwner) {
  auto* form = new TDamageMapForm(AFile, AOwner);
  // Freed when closed, so the caller must not keep the returned pointer past that.
  form->setAttribute(Qt::WA_DeleteOnClose);
  if (QWidget* over = AOwner ? AOwner->window() : nullptr) {
    // The owner window's area in global coordinates; with no owner the window keeps its default
    // place.
    const QRect client(over->mapToGlobal(QPoint(0, 0)), over->size());
    form->move(CenteredOver(client, form->size()));
  }
  form->show();
  return form;
}
