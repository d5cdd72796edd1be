// The wizard window offscreen, with a drive table and a mount table of the
// test's own: the drive list following discs, the target page's warnings and
// checks, the setting that survives a restart, help and the closing page.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "FakeDrives.h"
#include "MainFormFixture.h"
#include "ParamName.h"
#include "TempDir.h"
#include "support/ProductSite.h"
#include "support/gui/UrlOpener.h"
#include "wizard/HelpWindow.h"
#include "wizard/uDiskInfoFrame.h"
#include "wizard/uMAVDialogs.h"
#include "wizard/uMain.h"

namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using platform::DriveTypeCode;
using testsupport::AnswerTheBox;
using testsupport::MainForm;

// A drive entry with a default FakeDrive has no disc, so the page shows the no-drive panel in
// place of the tree and caption. With no selection, SelectedDrive is empty and Next stays
// disabled. Back is hidden on the first page while Cancel stays.
TEST_F(MainForm, WithoutADiscTheDrivePageSaysSoAndNextIsDisabled) {
  table.drives["/dev/sr0"] = FakeDrive{};
  auto w = Open();
  EXPECT_EQ(w->ActivePageIndex(), 0);
  EXPECT_TRUE(w->cpNoDrive->isVisible());
  EXPECT_FALSE(w->tvDrive->isVisible());
  EXPECT_FALSE(w->lblDriveCaption->isVisible());
  EXPECT_FALSE(w->btnNext->isEnabled());
  EXPECT_FALSE(w->btnPrev->isVisible());
  EXPECT_TRUE(w->btnCancel->isVisible());
  EXPECT_EQ(w->SelectedDrive(), "");
}

// While the drive page is showing, DeviceChanged rebuilds the list at once, with E placed between
// D and F. The selection goes back to the first entry even though the user had picked F.
TEST_F(MainForm, ArrivalOnTheDrivePageRebuildsAtOnceAndSelectsTheFirst) {
  InsertDisc("D");
  InsertDisc("F");
  auto w = Open();
  EXPECT_EQ(Entries(*w), QStringList({Caption("D"), Caption("F")}));
  EXPECT_EQ(w->SelectedDrive(), Designator("D"));
  w->tvDrive->setCurrentItem(w->tvDrive->topLevelItem(1));
  EXPECT_EQ(w->SelectedDrive(), Designator("F"));
  InsertDisc("E");
  w->DeviceChanged();
  EXPECT_EQ(Entries(*w), QStringList({Caption("D"), Caption("E"), Caption("F")}));
  EXPECT_EQ(w->SelectedDrive(), Designator("D"));
  EXPECT_TRUE(w->btnNext->isEnabled());
}

// ChooseSecondAndGoOn leaves the drive page, so DeviceChanged only marks the list as stale. The
// rebuild, and the fall-back to the one remaining drive, happen when Back re-enters page 0.
TEST_F(MainForm, ArrivalOnAnotherPageWaitsUntilTheDrivePageIsEntered) {
  InsertDisc("D");
  InsertDisc("F");
  auto w = Open();
  ChooseSecondAndGoOn(*w);
  EjectDisc("D");
  w->DeviceChanged();
  EXPECT_EQ(Entries(*w), QStringList({Caption("D"), Caption("F")})) << "unchanged meanwhile";
  w->btnPrev->click();
  ASSERT_EQ(w->ActivePageIndex(), 0);
  EXPECT_EQ(Entries(*w), QStringList({Caption("F")}));
  EXPECT_EQ(w->SelectedDrive(), Designator("F"));
}

// The choice is kept by designator: inserting D moves F from row 1 to row 2. Both SelectedDrive
// and the source info frame on the second page still name F.
TEST_F(MainForm, TheSelectionFollowsItsDriveNotItsRow) {
  InsertDisc("E");
  InsertDisc("F");
  auto w = Open();
  ChooseSecondAndGoOn(*w);
  InsertDisc("D");  // rows shift; the chosen drive must not turn into another
  w->DeviceChanged();
  EXPECT_EQ(w->SelectedDrive(), Designator("F"));
  EXPECT_EQ(w->SourceDiskInfoFrame->Drive(), Designator("F"));
}

// Clearing the selection leaves a current item but no selected one. SelectedDrive goes by
// selection, so it turns empty and Next is disabled until an entry is selected again.
TEST_F(MainForm, NoSelectedEntryMeansNoDrive) {
  InsertDisc("D");
  auto w = Open();
  w->tvDrive->clearSelection();  // Ctrl+click on the selected entry
  EXPECT_EQ(w->SelectedDrive(), "");
  EXPECT_FALSE(w->btnNext->isEnabled());
  w->tvDrive->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(w->SelectedDrive(), Designator("D"));
  EXPECT_TRUE(w->btnNext->isEnabled());
}

// With no device change in between, re-entering the drive page does not rebuild the list. F stays
// selected instead of falling back to the first entry as in the arrival tests.
TEST_F(MainForm, GoingBackWithoutAChangeKeepsTheUsersSelection) {
  InsertDisc("D");
  InsertDisc("F");
  auto w = Open();
  ChooseSecondAndGoOn(*w);
  w->btnPrev->click();
  EXPECT_EQ(w->SelectedDrive(), Designator("F"));
  EXPECT_EQ(w->tvDrive->currentItem()->text(0), Caption("F"));
}

// Three target texts with the 40 GB disc, in turn. A folder on the source drive is refused. A
// relative path is refused, and the target size shows N/A. An hdd folder without room only warns:
// the free space turns red and Next stays enabled.
TEST_F(MainForm, TargetWarningsAndNext) {
  InsertDisc("D", 40'000'000'000);
  auto w = Open();
  w->btnNext->click();
  ASSERT_EQ(w->ActivePageIndex(), 1);
  EXPECT_EQ(w->SourceDiskInfoFrame->lblDriveType->accessibleName(), "CD-ROM");

  w->edtRestoreDir->setText(QString::fromStdString(Designator("D") + "/restore"));
  EXPECT_TRUE(w->lblFreeSpaceNotEnough->text().contains("cannot be the same as the source"));
  EXPECT_FALSE(w->btnNext->isEnabled());

  w->edtRestoreDir->setText("out");
  EXPECT_EQ(w->lblFreeSpaceNotEnough->text(), "Warning:\n  -  target directory is incorrect");
  EXPECT_EQ(w->TargetDiskInfoFrame->lblDiskSize->accessibleName(), "N/A");
  EXPECT_FALSE(w->btnNext->isEnabled());

  w->edtRestoreDir->setText(QString::fromStdString(Designator("hdd") + "/restore"));
  EXPECT_TRUE(w->lblFreeSpaceNotEnough->isVisibleTo(w.get()));
  EXPECT_TRUE(w->lblFreeSpaceNotEnough->text().contains("not have enough free space"));
  EXPECT_EQ(w->TargetDiskInfoFrame->lblFreeSpace->palette().color(QPalette::WindowText),
            QColor(255, 0, 0));
  EXPECT_TRUE(w->btnNext->isEnabled()) << "too little room only warns";
  // The warning label uses plain text, so a target path containing markup is shown as typed.
  EXPECT_EQ(w->lblFreeSpaceNotEnough->textFormat(), Qt::PlainText);
}

// Next on the target page creates both missing levels a and b before moving on. After the run, the
// third page's button reads "Save" with two trailing blanks.
TEST_F(MainForm, NextCreatesTheTargetFolderAndMovesOn) {
  InsertDisc("D");
  auto w = Open();
  w->btnNext->click();
  const fs::path target = root / "hdd" / "a" / "b";
  w->edtRestoreDir->setText(QString::fromStdString(target.string()));
  w->btnNext->click();
  WaitForRun(*w);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(w->ActivePageIndex(), 2);
  EXPECT_EQ(w->btnNext->text(), "Save  ");
  EXPECT_FALSE(w->btnNext->isEnabled()) << "nothing ticked";
}

// A regular file at hdd/file makes the path under it impossible to create. AnswerTheBox is armed
// before the click that raises the modal box, and it records the box's text.
TEST_F(MainForm, AFolderThatCannotBeCreatedIsReportedAndTheWizardStays) {
  InsertDisc("D");
  testsupport::WriteFileBytes(root / "hdd" / "file", "x");
  auto w = Open();
  w->btnNext->click();
  const std::string target = Designator("hdd") + "/file/sub";  // below a file
  w->edtRestoreDir->setText(QString::fromStdString(target));
  QString said;
  AnswerTheBox(&said);
  w->btnNext->click();
  EXPECT_EQ(said, QString::fromStdString("Error: Unable to create \"" + target + "\" directory."));
  EXPECT_EQ(w->ActivePageIndex(), 1);
}

// Removing D from the test's mount table while keeping the folder leaves a path that exists but is
// no longer mounted. Next then reports the drive as gone and resets the wizard to page 0, with
// that page's buttons, caption and help context.
TEST_F(MainForm, ADriveErrorReturnsToTheDrivePageWithItsOwnButtons) {
  InsertDisc("D");
  auto w = Open();
  w->btnNext->click();
  w->edtRestoreDir->setText(QString::fromStdString(Designator("hdd") + "/out"));
  std::erase_if(mounts, [&](const auto& m) { return m.mountPoint == root / "D"; });
  fs::create_directory(root / "D");  // the empty mount point folder stays behind
  QString said;
  AnswerTheBox(&said);
  w->btnNext->click();
  EXPECT_EQ(said, QString::fromStdString("Error: Drive " + Designator("D") +
                                         " is not available.\r\n\r\nInsert disk into a drive, "
                                         "then press OK and try again."));
  EXPECT_EQ(w->ActivePageIndex(), 0);
  EXPECT_FALSE(w->btnPrev->isVisible()) << "no Back on the first page";
  EXPECT_TRUE(w->btnCancel->isVisible());
  EXPECT_EQ(w->btnNext->text(), "Next  ");
  EXPECT_EQ(w->property(HelpContextProperty).toInt(), 201);
}

// Enter on the tree acts as Next. Typing in the edit still inserts characters. Enter on a focused
// Back button goes back. Escape hides the window.
TEST_F(MainForm, TheKeyboardAloneLeadsThroughThePages) {
  InsertDisc("D");
  auto w = Open();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->tvDrive->setFocus();
  QTest::keyClick(w->tvDrive, Qt::Key_Return);  // Enter is Next
  ASSERT_EQ(w->ActivePageIndex(), 1);
  w->edtRestoreDir->setFocus();
  QTest::keyClicks(w->edtRestoreDir, "/");
  EXPECT_TRUE(w->edtRestoreDir->text().endsWith("/"));
  w->btnPrev->setFocus();
  QTest::keyClick(w->btnPrev, Qt::Key_Return);  // a focused button takes Enter itself
  ASSERT_EQ(w->ActivePageIndex(), 0);
  QTest::keyClick(w->tvDrive, Qt::Key_Escape);  // Escape is Exit
  EXPECT_FALSE(w->isVisible());
}

// For the first case, x = 100 + (632 - 300) / 2 = 266 and y = 50 + (514 - 120) / 2 = 247. For the
// third case, (100 - 301) / 2 = -100 gives x = -90, and (100 - 201) / 2 = -50 gives y = -40.
TEST(CenteredMessageDlg, TheBoxCentreLiesOnTheOwnersCentre) {
  EXPECT_EQ(CenteredOver(QRect(100, 50, 632, 514), QSize(300, 120)), QPoint(266, 247));
  EXPECT_EQ(CenteredOver(QRect(0, 0, 101, 101), QSize(50, 50)), QPoint(25, 25));
  EXPECT_EQ(CenteredOver(QRect(10, 10, 100, 100), QSize(301, 201)), QPoint(-90, -40))
      << "a box larger than its owner overhangs both sides; halving rounds towards zero";
}

// Name becomes the generated test name through RowName. Text is what is typed into the target
// edit.
struct SavePathRow {
  const char* Name;
  const char* Text;
};

class SavePath : public MainForm, public ::testing::WithParamInterface<SavePathRow> {};

// The first window is destroyed at the end of the inner block, and that must store the edit's
// text. A second window then reads the text back unchanged, even when it is empty, is not a path,
// or is not ASCII.
TEST_P(SavePath, SurvivesARestartWhateverItHolds) {
  {
    auto w = Open();
    w->edtRestoreDir->setText(GetParam().Text);
  }
  auto w = Open();
  EXPECT_EQ(w->edtRestoreDir->text(), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Texts, SavePath,
                         ::testing::Values(SavePathRow{.Name = "with_a_blank",
                                                       .Text = "/srv/restored files"},
                                           SavePathRow{.Name = "empty", .Text = ""},
                                           SavePathRow{.Name = "not_a_path", .Text = "not a path"},
                                           SavePathRow{.Name = "not_ascii", .Text = "/tmp/ü"}),
                         testsupport::RowName());

// With no saved setting, the target is _CDRestored in the fixture's home folder.
TEST_F(MainForm, TheDefaultTargetIsInTheHomeFolder) {
  auto w = Open();
  EXPECT_EQ(w->edtRestoreDir->text().toStdString(), (home.home() / "_CDRestored").string());
}

// For each of the four pages, the window, the Next button and a widget on that page all carry
// context 201 + page. F1 pressed on that widget opens a help window with that topic and non-empty
// text.
TEST_F(MainForm, EachPageHasItsHelpContextAndF1OpensItsTopic) {
  InsertDisc("D");
  auto w = Open();
  QApplication::setActiveWindow(w.get());
  w->edtRestoreDir->setText(QString::fromStdString(Designator("hdd") + "/out"));
  // Holds one widget per page, indexed by the page number.
  const std::vector<QWidget*> focusOn = {w->tvDrive, w->edtRestoreDir, w->btnCheckAll,
                                         w->reRestoreLog};
  for (int page = 0; page < 4; ++page) {
    ASSERT_EQ(w->ActivePageIndex(), page);
    EXPECT_EQ(w->property(HelpContextProperty).toInt(), 201 + page);
    EXPECT_EQ(HelpContextOf(w->btnNext), 201 + page);
    EXPECT_EQ(HelpContextOf(focusOn[page]), 201 + page);
    QTest::keyClick(focusOn[page], Qt::Key_F1);
    ASSERT_NE(w->Help().Window(), nullptr);
    EXPECT_TRUE(w->Help().Window()->isVisible());
    EXPECT_EQ(w->Help().Window()->ShownContext(), 201 + page);
    EXPECT_FALSE(w->Help().Window()->Browser()->toPlainText().isEmpty());
    w->Help().Window()->hide();
    // As a window manager does when the help window goes: its pending
    // activation lands first (the save run on the way to the last page lets
    // events through), then the wizard is active again.
    QApplication::processEvents();
    QApplication::setActiveWindow(w.get());
    if (page == 2) {
      w->btnNext->setEnabled(true);  // the file tree of a scan is not part of these tests
    }
    // The last page has no Next. WaitForRun lets the run started by each Next finish before the
    // next page is checked.
    if (page < 3) w->btnNext->click();
    WaitForRun(*w);
  }
}

// F1 goes by the active window's own context: the dialog's 900 wins over the wizard's page
// context.
TEST_F(MainForm, F1InAnotherWindowOpensThatWindowsTopic) {
  auto w = Open();
  QDialog about(w.get());
  SetHelpContext(&about, 900);  // as the About box sets itself
  auto* ok = new QPushButton("OK", &about);
  about.show();
  QApplication::setActiveWindow(&about);
  ok->setFocus();
  QTest::keyClick(ok, Qt::Key_F1);
  ASSERT_NE(w->Help().Window(), nullptr);
  EXPECT_EQ(w->Help().Window()->ShownContext(), 900);
  EXPECT_TRUE(w->Help().Window()->Browser()->toPlainText().contains("error log"));
}

// The menu opens context 0, which shows the help's contents page.
TEST_F(MainForm, TheHelpMenuOpensTheContents) {
  auto w = Open();
  w->miVelmoraHelp->trigger();
  ASSERT_NE(w->Help().Window(), nullptr);
  EXPECT_EQ(w->Help().Window()->ShownContext(), 0);
  EXPECT_TRUE(w->Help().Window()->Browser()->toPlainText().contains("Velmora Free Help"));
}

// A stand-in for xdg-open that writes down what it was asked to open.
class Opener : public MainForm {
 protected:
  // The script appends its first argument, one line per call, to the log file. owner_all makes it
  // executable.
  Opener() {
    testsupport::WriteFileBytes(script, "#!/bin/sh\necho \"$1\" >> '" + log.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  // Returns an empty string while the script has never run.
  std::string Opened() const { return fs::exists(log) ? testsupport::ReadFileBytes(log) : ""; }
  fs::path script = dir / "opener.sh";
  fs::path log = dir / "opened.txt";
};

// The opener runs as a separate program, so the test polls for up to ten seconds. The exact single
// line shows that one close opens the page only once.
TEST_F(Opener, ClosingOpensTheClosingPageOnce) {
  auto w = Open();
  w->UrlOpener().SetProgram(QString::fromStdString(script.string()));
  w->close();
  QTRY_VERIFY_WITH_TIMEOUT(!Opened().empty(), 10000);
  EXPECT_EQ(Opened(), std::string(support::ProductSite) + "/like.html\n");
}

// On the target page, How It Works opens the step8 anchor. exitCode starts at -2, so neither 0
// (success) nor -1 (a program that cannot start) is met by chance.
TEST_F(Opener, HowItWorksOpensTheStepOfThePageAndReadsTheExitCode) {
  InsertDisc("D");
  auto w = Open();
  w->UrlOpener().SetProgram(QString::fromStdString(script.string()));
  int exitCode = -2;
  QObject::connect(&w->UrlOpener(), &TUrlOpener::Finished,
                   [&](const QString&, int code) { exitCode = code; });
  w->btnNext->click();
  w->btnHowItWorks->click();
  QTRY_COMPARE_WITH_TIMEOUT(exitCode, 0, 10000);
  EXPECT_EQ(Opened(), std::string(support::ProductSite) + "/how_it_works_cd.html#step8\n");
  w->UrlOpener().SetProgram("/nonexistent/opener");
  w->btnHowItWorks->click();
  QTRY_COMPARE_WITH_TIMEOUT(exitCode, -1, 10000);
}

}  // namespace
