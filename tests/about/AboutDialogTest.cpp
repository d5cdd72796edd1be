// The About dialog offscreen: its texts and layout rules, the mirrored
// layout of language 1025, the links, and "Send err.log file" with a
// recording mail client, without one, and without a log.

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "FakeMailClient.h"
#include "ParamName.h"
#include "RegistryFixture.h"
#include "RunProcess.h"
#include "StoredLcid.h"
#include "TempDir.h"
#include "reports/gui/uAbout.h"
#include "reports/uProgress.h"
#include "support/ProductSite.h"
#include "support/uFunctions.h"
#include "support/uWorkWithRegistry.h"

namespace fs = std::filesystem;
using testsupport::ScopedEnv;

namespace {

using testsupport::PrintTo;

// Answers the next modal message box with OK and keeps its text.
class BoxWatcher {
 public:
  // Polls every 10 ms for the application's active modal widget. When it is a QMessageBox, the
  // watcher records its text and clicks OK. The timer keeps firing while the box runs its own
  // event loop, so a click that opens a box returns only once this answers it. The watcher must
  // therefore exist before that click.
  BoxWatcher() {
    QObject::connect(&FPoll, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
      }
    });
    FPoll.start(10);
  }
  // Texts of the answered boxes, in the order they appeared; empty when no box was shown.
  std::vector<std::string> texts;

 private:
  // Polling lasts as long as the watcher that owns this timer.
  QTimer FPoll;
};

// An isolated home with its own registry, data folder and temporary folder,
// an English interface, and the environment of the recording mail client.
class AboutFixture : public regtest::RegistryFixture {
 protected:
  // Base classes are built before members, so FHome.home() is usable here. TMPDIR points into the
  // isolated home, the locale variables are emptied and LANG is set to en_US.UTF-8, so texts
  // compare against English strings. The temporary and product data folders are created because
  // the dialog writes into them.
  AboutFixture()
      : tmp_("TMPDIR", (FHome.home() / "tmp").string()),
        lcAll_("LC_ALL", ""),
        lcMessages_("LC_MESSAGES", ""),
        lang_("LANG", "en_US.UTF-8"),
        language_("LANGUAGE", "") {
    fs::create_directories(FHome.home() / "tmp");
    fs::create_directories(ProductDataFolder);
  }
  // Where sending is expected to leave the zip: a folder under the redirected TMPDIR whose name
  // ends in the user id (uid 1000 gives the suffix -1000). The archive inside is named after the
  // mail subject.
  fs::path Archive() const {
    return FHome.home() / "tmp" / ("velmora-free-" + std::to_string(::getuid())) /
           "err.log file of Velmora Free.zip";
  }
  // Writes an Err.log of 10 bytes (eight characters plus CR LF); the size=10 checked inside the
  // archive comes from this.
  void WriteLog() {
    testsupport::WriteFileBytes(fs::path(ProductDataFolder) / "Err.log", "a report\r\n");
  }

  testsupport::ScopedEnv tmp_, lcAll_, lcMessages_, lang_, language_;
  testsupport::MailEnvironment mail_;
};

// Fixed captions and help context 900, plus a width of 603 with the send button at x 11; the
// mirroring test derives its expected geometry from these numbers.
TEST_F(AboutFixture, ShowsProductVersionSiteAndSupport) {
  TAboutDialog dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "About Velmora Free");
  EXPECT_EQ(dialog.GroupBox1->title(), " Velmora Free ");
  EXPECT_EQ(dialog.lVersion->text(), "Version : 2.0.0.0");
  EXPECT_EQ(dialog.GroupBox2->title(), "Product information ");
  EXPECT_EQ(dialog.lSite->accessibleName().toStdString(), support::ProductSiteHost);
  EXPECT_TRUE(dialog.lSite->text().contains(support::ProductSiteHost));
  EXPECT_EQ(dialog.lEMail->accessibleName().toStdString(), support::SupportEmail);
  EXPECT_EQ(dialog.property("helpContext").toInt(), 900);
  EXPECT_EQ(dialog.width(), 603);
  EXPECT_EQ(dialog.pOk->height(), 51);
  EXPECT_EQ(dialog.btnSendErrLog->geometry(), QRect(11, 7, 155, 31));
  EXPECT_EQ(dialog.btnOk->geometry(), QRect(472, 6, 92, 31));
  EXPECT_EQ(dialog.layoutDirection(), Qt::LeftToRight);
  // ReportLines is static; the mail body in the sending test and the mailto body in the link test
  // are both compared with these three lines.
  EXPECT_EQ(TAboutDialog::ReportLines(),
            (std::vector<std::string>{
                "Program: [Velmora Free]", "Version: [2.0.0.0]",
                "Problem description: <describe your problem detailed here, do not hesitate to "
                "include screenshots>"}));
}

TEST_F(AboutFixture, LinksFollowTheirCaptionsOnEveryResize) {
  TAboutDialog dialog;
  dialog.show();
  for (auto [caption, link] :
       {std::pair{dialog.Label3, dialog.lSite}, {dialog.l1, dialog.lEMail}}) {
    EXPECT_EQ(caption->x(), 20);
    // Each link sits 10 pixels after the right edge of its caption, on the same row.
    EXPECT_EQ(link->x(), caption->x() + caption->width() + 10);
    EXPECT_EQ(link->y(), caption->y());
  }
  // Moving the site link away and then shrinking Panel2 by one pixel fires a resize. The link
  // returning beside its caption shows the placement is redone on every resize.
  dialog.lSite->move(300, 5);
  dialog.Panel2->resize(dialog.Panel2->width() - 1, dialog.Panel2->height());
  EXPECT_EQ(dialog.lSite->x(), dialog.Label3->x() + dialog.Label3->width() + 10);
  EXPECT_EQ(dialog.lSite->y(), dialog.Label3->y());
}

TEST_F(AboutFixture, PlaceAfterLabelPutsTheLinkTenPixelsAfterTheCaption) {
  QWidget row;
  row.resize(400, 30);
  QLabel caption(QStringLiteral("Site: "), &row), link(QStringLiteral("example"), &row);
  caption.setGeometry(33, 4, 50, 20);
  // Caption at x 33 with width 50: the link goes to 33 + 50 + 10 = 93 and takes the caption's y of
  // 4.
  PlaceAfterLabel(&caption, &link);
  EXPECT_EQ(link.pos(), QPoint(93, 4));
}

using regtest::StoredLcid;

// One mirroring row: the stored LCID (an integer, a string or absent), the LANG value, whether the
// dialog should be right-to-left, and what ReportedTexts() must hold.
struct MirrorCase {
  const char* name;
  StoredLcid lcid;
  const char* lang;
  bool mirrored;
  std::vector<std::string> logged;
};

class MirrorTest : public AboutFixture, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorTest, Language1025MirrorsTheDialog) {
  const MirrorCase& c = GetParam();
  ScopedEnv lang("LANG", c.lang);
  // Stored before the dialog is made, because the language is read when its native window is
  // created.
  regtest::StoreLcid(c.lcid);
  QWidget owner;
  owner.setLayoutDirection(Qt::RightToLeft);  // the dialog never takes its owner's direction
  TAboutDialog dialog(&owner);
  dialog.show();
  EXPECT_EQ(dialog.layoutDirection(), c.mirrored ? Qt::RightToLeft : Qt::LeftToRight);
  EXPECT_EQ(ReportedTexts(), c.logged);
  if (c.mirrored) {
    // The hand-placed controls are mirrored as the layouts are.
    EXPECT_EQ(dialog.btnSendErrLog->geometry(), QRect(603 - 11 - 155, 7, 155, 31));
    // Label3's right edge sits 20 from the panel's right edge, the mirror of its left-to-right x
    // of 20.
    EXPECT_EQ(dialog.Label3->x() + dialog.Label3->width(), dialog.Panel2->width() - 20);
    // The site link ends 10 pixels before its caption begins, mirroring the 10-pixel gap after it.
    EXPECT_EQ(dialog.lSite->x() + dialog.lSite->width(), dialog.Label3->x() - 10);
    EXPECT_TRUE(dialog.lVersion->alignment() & Qt::AlignRight);
    // The version line keeps its margin of 20 on the right now.
    EXPECT_GT(dialog.GroupBox1->width() - 1 - dialog.lVersion->geometry().right(),
              dialog.lVersion->x() + 10);
  } else {
    EXPECT_EQ(dialog.btnSendErrLog->geometry(), QRect(11, 7, 155, 31));
    EXPECT_FALSE(dialog.lVersion->alignment() & Qt::AlignRight);
  }
}

// An integer 1025 mirrors even under an English LANG, and 0x0801 does not. When the LCID is absent
// or held as a string, " r.03004_int" is reported and LANG alone decides, so ar_SA mirrors and
// en_US does not.
INSTANTIATE_TEST_SUITE_P(
    Languages, MirrorTest,
    ::testing::Values(MirrorCase{.name = "Lcid1025WithEnglishInterface",
                                 .lcid = 1025,
                                 .lang = "en_US.UTF-8",
                                 .mirrored = true,
                                 .logged = {}},
                      MirrorCase{.name = "Lcid0801IsNotMirrored",
                                 .lcid = 0x0801,
                                 .lang = "en_US.UTF-8",
                                 .mirrored = false,
                                 .logged = {}},
                      MirrorCase{.name = "LcidAbsentAndArabicInterface",
                                 .lcid = {},
                                 .lang = "ar_SA.UTF-8",
                                 .mirrored = true,
                                 .logged = {" r.03004_int"}},
                      MirrorCase{.name = "LcidAsStringIsLoggedAndEnglishDecides",
                                 .lcid = std::string("1025"),
                                 .lang = "en_US.UTF-8",
                                 .mirrored = false,
                                 .logged = {" r.03004_int"}},
                      MirrorCase{.name = "LcidAsStringIsLoggedAndArabicDecides",
                                 .lcid = std::string("1025"),
                                 .lang = "ar_SA.UTF-8",
                                 .mirrored = true,
                                 .logged = {" r.03004_int"}}),
    testsupport::RowName());

// The language is looked up whenever a native window is made, so a changed
// "LCID" reaches the windows created afterwards.
TEST_F(AboutFixture, ChangedLcidTakesEffectForWindowsCreatedAfterwards) {
  // The integer 1025 is stored before the first dialog exists, so that dialog is mirrored when
  // shown.
  RegistryUtils::SetIntegerValue(regtest::kProductKey, "LCID", 1025);
  TAboutDialog first;
  first.show();
  EXPECT_EQ(first.layoutDirection(), Qt::RightToLeft);
  // Changing the value after show() must leave the first dialog alone but governs the second one.
  RegistryUtils::SetIntegerValue(regtest::kProductKey, "LCID", 0x0409);
  EXPECT_EQ(first.layoutDirection(), Qt::RightToLeft) << "a shown window keeps its layout";
  TAboutDialog second;
  second.show();
  EXPECT_EQ(second.layoutDirection(), Qt::LeftToRight);
}

TEST_F(AboutFixture, WithoutTheLogTheUserIsToldAndNoArchiveIsMade) {
  testsupport::FakeMailClient client(FHome.home());
  TAboutDialog dialog;
  dialog.show();
  // Created after show() and before the click, since the click returns only once the box is
  // answered.
  BoxWatcher boxes;
  QTest::mouseClick(dialog.btnSendErrLog, Qt::LeftButton);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"The err.log file are absent."});
  // With no log there is no archive and no mail, and the button is enabled again afterwards.
  EXPECT_FALSE(fs::exists(Archive()));
  EXPECT_FALSE(client.Received());
  EXPECT_TRUE(dialog.btnSendErrLog->isEnabled());
}

// Notes the state of the dialog while the mail is being handed over.
class SendingWatcher final : public TNullProgress {
 public:
  explicit SendingWatcher(QPushButton* aButton) : FButton(aButton) {}
  // Acts only on the "sending..." message and takes a snapshot of the button, the owner and the
  // override cursor while the mail is being handed over.
  void ShowMessage(const std::string& aText) override {
    if (aText != "sending...") return;
    buttonEnabled = FButton->isEnabled();
    // Reads the parent of the button's window, so it needs a dialog created with an owner, as in
    // the sending test.
    ownerEnabled = FButton->window()->parentWidget()->isEnabled();
    const QCursor* cursor = QApplication::overrideCursor();
    // overrideCursor() is null when none is set, which counts as no wait cursor.
    waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
  }
  // Defaults are the opposite of what the sending test expects, so if "sending..." never arrives
  // the three checks fail rather than pass.
  bool buttonEnabled = true;
  bool ownerEnabled = true;
  bool waitCursor = false;

 private:
  QPushButton* FButton;
};

TEST_F(AboutFixture, SendHandsTheArchiveToTheMailClientAndRestoresTheDialog) {
  WriteLog();
  testsupport::FakeMailClient client(FHome.home());
  QWidget owner;
  owner.show();
  TAboutDialog dialog(&owner);
  dialog.show();
  // Registered only around the click and removed before the dialog is destroyed, since it keeps a
  // raw pointer to the dialog's button.
  auto watcher = std::make_shared<SendingWatcher>(dialog.btnSendErrLog);
  GetMultiProgress()->Add({watcher});
  BoxWatcher boxes;
  QTest::mouseClick(dialog.btnSendErrLog, Qt::LeftButton);
  GetMultiProgress()->Remove({watcher});

  // ASSERT, because the checks below read the recorded mail.
  ASSERT_TRUE(client.Received());
  const testsupport::ReceivedMail mail = client.Mail();
  EXPECT_EQ(mail.to, support::SupportEmail);
  EXPECT_EQ(mail.subject, "err.log file of Velmora Free");
  EXPECT_EQ(mail.bodyLines, TAboutDialog::ReportLines());
  // The single attachment is the zip at the path Archive() computes.
  EXPECT_EQ(mail.attachments, std::vector<std::string>{Archive().string()});
  EXPECT_EQ(testsupport::UnzipTest(Archive()), 0);
  // Err.log is stored with zip method 8 (deflate), not encrypted, and keeps its 10 bytes.
  EXPECT_EQ(testsupport::ZipFileFacts(Archive()),
            "Err.log compression=8 encrypted=0 size=10\ntestzip=None\n");
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_FALSE(watcher->buttonEnabled) << "the button is disabled while sending";
  EXPECT_TRUE(watcher->waitCursor) << "the cursor is an hourglass while sending";
  // Afterwards the button, dialog and owner are enabled and no override cursor remains, so every
  // disabling and the wait cursor were undone.
  EXPECT_TRUE(dialog.btnSendErrLog->isEnabled());
  EXPECT_TRUE(dialog.isEnabled());
  EXPECT_TRUE(owner.isEnabled());
  EXPECT_FALSE(watcher->ownerEnabled) << "the program's windows are disabled while sending";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(AboutFixture, WithoutMailClientTheFailureIsShownAndLogged) {
  WriteLog();
  TAboutDialog dialog;
  dialog.show();
  BoxWatcher boxes;
  // No FakeMailClient exists in this test, so there is no mail client to hand the archive to.
  QTest::mouseClick(dialog.btnSendErrLog, Qt::LeftButton);
  EXPECT_EQ(boxes.texts,
            std::vector<std::string>{"There is no MAPI-enabled client on the machine"});
  // The failure also goes to the error log, whose last line must end with the form tag, the
  // handler name in brackets and the same message.
  const std::vector<std::string> lines = ErrLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with(
      "Common_Forms:0001 [TfAbout.btnSendErrLogClick] There is no MAPI-enabled client on the "
      "machine"))
      << lines.back();
  // Button and cursor are restored on the failure path as well.
  EXPECT_TRUE(dialog.btnSendErrLog->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The links go to xdg-open; a recording one stands in for it on PATH.
TEST_F(AboutFixture, LinksOpenTheProductPageAndAMailLink) {
  const fs::path bin = FHome.home() / "bin";
  fs::create_directories(bin);
  const fs::path record = FHome.home() / "opened.txt";
  // A shell script that appends its arguments to opened.txt, one line per call.
  testsupport::WriteFileBytes(bin / "xdg-open",
                              "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record.string() + "'\n");
  // owner_all makes the script executable so it can run from PATH.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // Putting the script's folder first on PATH makes it the xdg-open that is found.
  ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  TAboutDialog dialog;
  dialog.show();
  // Polls up to 1000 times, 10 ms apart (about 10 seconds), until the record holds aCount lines.
  // It then returns whatever is there, so a timeout shows up as a mismatch.
  const auto opened = [&](std::size_t aCount) {
    // The opener runs on its own; wait until it has written its line.
    for (int i = 0; i < 1000; ++i) {
      const std::string text = testsupport::ReadFileBytes(record);
      if (std::count(text.begin(), text.end(), '\n') >= static_cast<long>(aCount)) return text;
      QTest::qWait(10);
    }
    return testsupport::ReadFileBytes(record);
  };
  // The signal is emitted directly; the "#" argument is not what gets opened, the product page is.
  emit dialog.lSite->linkActivated(QStringLiteral("#"));
  EXPECT_EQ(opened(1), std::string(support::ProductSite) + "/velmorafree.html\n");
  emit dialog.lEMail->linkActivated(QStringLiteral("#"));
  // The second call appends, so the file holds both lines. The mail body is the three ReportLines
  // joined by %0A, an encoded line feed.
  EXPECT_EQ(opened(2), std::string(support::ProductSite) +
                           "/velmorafree.html\nmailto:" + support::SupportEmail +
                           "?body=Program: [Velmora Free]%0AVersion: [2.0.0.0]%0AProblem "
                           "description: <describe your problem detailed here, do not "
                           "hesitate to include screenshots>\n");
}

TEST_F(AboutFixture, OkClosesTheDialog) {
  TAboutDialog dialog;
  dialog.show();
  // Clicking OK must hide the dialog.
  QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
