/*
 * Drives the Qt message box through WriteErrorMessage. Since the call does not return while the
 * box is open, WhenTheBoxIsUp must be armed first: a polling timer finds the modal QMessageBox and
 * presses a button or key inside the box's own event loop. The tests then check the title, text
 * and returned result, and for long texts the box's geometry against the screen. MessageBoxTest
 * installs TQtMessageBox and logs below an isolated home; TearDown removes the box again.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "ParamName.h"
#include "TempDir.h"
#include "support/gui/QtMessageBox.h"

namespace {

using testsupport::PrintTo;

// Runs `answer` on the message box as soon as it is up.
void WhenTheBoxIsUp(std::function<void(QMessageBox&)> answer) {
  // Parented to qApp so it survives until found; it polls every 10 ms because the box appears only
  // once WriteErrorMessage has entered its modal loop.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // The timer stops before `answer` runs so it cannot fire again while the box closes;
      // deleteLater is used because the timer is inside its own slot.
      poll->stop();
      poll->deleteLater();
      answer(*box);
    }
  });
  poll->start(10);
}

struct BoxCase {
  const char* name;
  TErrorDisplayStatus status;
  const char* title;
  QMessageBox::StandardButton press;  // NoButton: close with Escape
  int expected;
};

// The process's message box is a TQtMessageBox, errors are logged in a home of the test's own.
template <typename Row>
class MessageBoxTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    // The log goes to a folder of the test's own, since WriteErrorMessage logs before it shows the
    // box.
    ProductDataFolder = (home_.home() / "data").string();
    InstallQtMessageBox();
  }
  void TearDown() override {
    SetMessageBox(nullptr);
    ProductDataFolder.clear();
  }
  testsupport::IsolatedHome home_;
};

using QtMessageBoxTest = MessageBoxTest<BoxCase>;

TEST_P(QtMessageBoxTest, ShowsTheBoxOfTheStatusAndReturnsTheButton) {
  const BoxCase& c = GetParam();
  QString title, text;
  WhenTheBoxIsUp([&](QMessageBox& box) {
    title = box.windowTitle();
    text = box.text();
    if (c.press == QMessageBox::NoButton)
      QTest::keyClick(&box, Qt::Key_Escape);
    else
      box.button(c.press)->click();
  });
  // The captured title and text are filled in by the timer callback before this call returns.
  EXPECT_EQ(WriteErrorMessage(c.status, AID_Common_Forms, 1, "Disc is gone"), c.expected);
  EXPECT_EQ(title.toStdString(), c.title);
  EXPECT_EQ(text.toStdString(), "Disc is gone");
}

// Escape gives mrOk for an error box but mrNo for a confirmation.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtMessageBoxTest,
    ::testing::Values(
        BoxCase{"InformationOk", edsInformation, "Information", QMessageBox::Ok, mrOk},
        BoxCase{"WarningOk", edsWarning, "Warning", QMessageBox::Ok, mrOk},
        BoxCase{"ErrorOk", edsError, "Error", QMessageBox::Ok, mrOk},
        BoxCase{"ErrorClosedWithEscapeIsOk", edsError, "Error", QMessageBox::NoButton, mrOk},
        BoxCase{"ConfirmationYes", edsConfirmation, "Confirm", QMessageBox::Yes, mrYes},
        BoxCase{"ConfirmationNo", edsConfirmation, "Confirm", QMessageBox::No, mrNo},
        BoxCase{"ConfirmationClosedWithEscapeIsNo", edsConfirmation, "Confirm",
                QMessageBox::NoButton, mrNo}),
    testsupport::RowName());

// Return presses the default button, which the test expects to be Yes; this test sets up and tears
// down on its own without the fixture.
TEST(QtMessageBox, ConfirmationDefaultsToYes) {
  testsupport::IsolatedHome home;
  ProductDataFolder = (home.home() / "data").string();
  InstallQtMessageBox();
  WhenTheBoxIsUp([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
  EXPECT_EQ(WriteErrorMessage(edsConfirmation, AID_Common_Forms, 1, "Go on?"), mrYes);
  SetMessageBox(nullptr);
  ProductDataFolder.clear();
}

// A long text never makes the box larger than the screen, and OK stays on
// the screen: a very long one is shown cut short and given whole as the
// details.
struct LongTextCase {
  const char* name;
  std::string text;
  bool cut;  // shown cut short, else as it stands
};

using LongMessageBox = MessageBoxTest<LongTextCase>;

TEST_P(LongMessageBox, FitsTheScreen) {
  QRect screen, box, ok;
  QString shown, details;
  WhenTheBoxIsUp([&](QMessageBox& b) {
    screen = b.screen()->availableGeometry();
    box = b.frameGeometry();
    QAbstractButton* button = b.button(QMessageBox::Ok);
    // The button's origin is mapped to global coordinates so it is compared in the same space as
    // the frame and the screen's available area.
    ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    shown = b.text();
    details = b.detailedText();
    button->click();
  });
  EXPECT_EQ(WriteErrorMessage(edsError, AID_Common_Forms, 1, GetParam().text), mrOk);
  EXPECT_LE(box.width(), screen.width());
  EXPECT_TRUE(screen.contains(box))
      << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  EXPECT_TRUE(screen.contains(ok)) << "OK at " << ok.x() << "," << ok.y();
  if (!GetParam().cut) {
    EXPECT_EQ(shown.toStdString(), GetParam().text);
    EXPECT_TRUE(details.isEmpty());
    return;
  }
  // The box shows the beginning, with break opportunities, and an ellipsis.
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  // Dropping the trailing ellipsis and the inserted zero-width spaces must leave a prefix of the
  // original text.
  EXPECT_TRUE(
      QString::fromStdString(GetParam().text).startsWith(shown.chopped(1).remove(QChar(0x200B))));
  EXPECT_EQ(details.toStdString(), GetParam().text);
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The path row is 13 + 70 × 7 + 1 = 504 characters and must be shown whole; the other three rows
// are long enough to be cut.
INSTANTIATE_TEST_SUITE_P(
    Texts, LongMessageBox,
    ::testing::Values(LongTextCase{"OneWordOfTenThousandCharacters", std::string(10000, 'n'), true},
                      LongTextCase{"ManyWords", Repeated("word ", 2000), true},
                      LongTextCase{"ManyLines", Repeated("line\n", 2000), true},
                      LongTextCase{"PathOfFiveHundredCharacters",
                                   "Can't write \"" + Repeated("/folder", 70) + "\"", false}),
    testsupport::RowName());

}  // namespace
