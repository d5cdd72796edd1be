// The page objects without a window: what entering each page does, and what
// Next does on it, as the sequence of the window's steps they call.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ParamName.h"
#include "wizard/WizardPages.h"

namespace {

using testsupport::PrintTo;

// Records the steps a page calls; the answers are the test's.
class FakeSteps : public IWizardSteps {
 public:
  // Each void step only appends its own name to calls, so a test can compare the exact order in
  // which a page invoked the steps.
  void FillDrivesTree() override { calls.push_back("FillDrivesTree"); }
  void UpdateSelectedDrive() override { calls.push_back("UpdateSelectedDrive"); }
  void UpdateTargetInfo() override { calls.push_back("UpdateTargetInfo"); }
  // This is a query: it records nothing and returns the field, so the files-page rows choose
  // through Showing() whether the tree is refilled.
  bool FilesShowSelectedDrive() const override { return filesShowSelectedDrive; }
  void FillFindedFilesTree() override { calls.push_back("FillFindedFilesTree"); }
  void FocusFilesTree() override { calls.push_back("FocusFilesTree"); }
  // This step both records and answers. With targetDirMade false, the target page's Next is
  // expected to stop right after this call.
  bool CheckTargetDir() override {
    calls.push_back("CheckTargetDir");
    return targetDirMade;
  }
  // The name is pushed before the throw, so a failed scan still shows in calls. The separate
  // failure test relies on this to see that no NextPage followed.
  void ProcessScan() override {
    calls.push_back("ProcessScan");
    if (scanFails) throw std::runtime_error("Drive E: is not available.");
  }
  void ProcessSave() override { calls.push_back("ProcessSave"); }
  void NextPage() override { calls.push_back("NextPage"); }
  void CloseWizard() override { calls.push_back("CloseWizard"); }

  // By default the files show another drive, the target folder can be made and the scan succeeds,
  // so a default FakeSteps ({} in the table) takes the ordinary path.
  bool filesShowSelectedDrive = false;
  bool targetDirMade = true;
  bool scanFails = false;
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// One table row. name becomes the gtest parameter name through RowName, page indexes WizardPage,
// and steps carries both the fake's answers and, after the run, its record.
struct StepsCase {
  const char* name;
  int page;
  bool entering;  // InitializePage; else Next
  FakeSteps steps;
  Calls expected;
};

class PageSteps : public ::testing::TestWithParam<StepsCase> {};

TEST_P(PageSteps, CallTheWindowsStepsInOrder) {
  // The row is copied because the page writes into c.steps.calls, and GetParam() gives a const
  // reference.
  StepsCase c = GetParam();
  // WizardPage gives nullptr for an index outside the pages, so ASSERT stops the test before the
  // dereference below.
  const TWizardPageObject* page = WizardPage(c.page);
  ASSERT_NE(page, nullptr);
  // entering picks one of the two entry points under test: InitializePage on arriving at a page,
  // or Next on the forward button. Both are called on a const page with the fake as the steps
  // interface.
  if (c.entering)
    page->InitializePage(c.steps);
  else
    page->Next(c.steps);
  EXPECT_EQ(c.steps.calls, c.expected);
}

// These builders make rows that need one answer changed. Every other field keeps FakeSteps'
// defaults.
FakeSteps Showing(bool selected) {
  FakeSteps s;
  s.filesShowSelectedDrive = selected;
  return s;
}
FakeSteps TargetDir(bool made) {
  FakeSteps s;
  s.targetDirMade = made;
  return s;
}

// The rows give each page entered and each page's Next, plus both branches where a fake answer
// matters: the files page on entering, and the target page on Next. On the files page, Next is
// expected to call NextPage before ProcessSave.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageSteps,
    ::testing::Values(StepsCase{.name = "EnteringTheDrivePageFillsTheList",
                                .page = wpDrive,
                                .entering = true,
                                .steps = {},
                                .expected = {"FillDrivesTree"}},
                      StepsCase{.name = "EnteringTheTargetPageTakesTheDriveThenTheTarget",
                                .page = wpTarget,
                                .entering = true,
                                .steps = {},
                                .expected = {"UpdateSelectedDrive", "UpdateTargetInfo"}},
                      StepsCase{.name = "EnteringTheFilePageForAnotherDriveFillsTheTree",
                                .page = wpFiles,
                                .entering = true,
                                .steps = Showing(false),
                                .expected = {"FillFindedFilesTree", "FocusFilesTree"}},
                      StepsCase{.name = "EnteringTheFilePageForTheSameDriveKeepsTheTree",
                                .page = wpFiles,
                                .entering = true,
                                .steps = Showing(true),
                                .expected = {"FocusFilesTree"}},
                      StepsCase{.name = "EnteringTheLogPageDoesNothing",
                                .page = wpLog,
                                .entering = true,
                                .steps = {},
                                .expected = {}},
                      StepsCase{.name = "NextOnTheDrivePageMovesOn",
                                .page = wpDrive,
                                .entering = false,
                                .steps = {},
                                .expected = {"NextPage"}},
                      StepsCase{.name = "NextOnTheTargetPageMakesTheFolderAndStartsTheScan",
                                .page = wpTarget,
                                .entering = false,
                                .steps = TargetDir(true),
                                .expected = {"CheckTargetDir", "ProcessScan"}},
                      StepsCase{.name = "NextOnTheTargetPageStaysWhenTheFolderCannotBeMade",
                                .page = wpTarget,
                                .entering = false,
                                .steps = TargetDir(false),
                                .expected = {"CheckTargetDir"}},
                      StepsCase{.name = "SaveShowsTheLogFirstThenSaves",
                                .page = wpFiles,
                                .entering = false,
                                .steps = {},
                                .expected = {"NextPage", "ProcessSave"}},
                      StepsCase{.name = "ExitOnTheLogPageClosesTheWizard",
                                .page = wpLog,
                                .entering = false,
                                .steps = {},
                                .expected = {"CloseWizard"}}),
    testsupport::RowName());

// With scanFails set, the exception leaves Next, and the record ends at ProcessScan, so the page
// never reached a NextPage call.
TEST(PageSteps, AFailedScanStopsNextBeforeThePageChanges) {
  FakeSteps steps;
  steps.scanFails = true;
  EXPECT_THROW(WizardPage(wpTarget)->Next(steps), std::runtime_error);
  EXPECT_EQ(steps.calls, (Calls{"CheckTargetDir", "ProcessScan"}));
}

// -1 and WizardPageCount test the valid range from below and from above: WizardPageCount is one
// past the last page.
TEST(PageSteps, OnlyTheFourPagesExist) {
  EXPECT_EQ(WizardPage(-1), nullptr);
  EXPECT_EQ(WizardPage(WizardPageCount), nullptr);
  // The first page has no Back button. The log page hides Exit because its Next button serves as
  // Exit.
  EXPECT_FALSE(WizardPage(wpDrive)->BackVisible());
  EXPECT_FALSE(WizardPage(wpLog)->ExitVisible()) << "the log page's Next is its Exit";
}

}  // namespace
