/*
 * Checks TMultiProgress, the composite that passes each IProgress call on to the listeners
 * registered with it, together with TNullProgress and the shared composite from GetMultiProgress.
 * RecordingListener writes each call, prefixed with its name, into one log shared by a case's
 * listeners, so the log shows both which listeners were reached and in what order. Each
 * CompositeCase runs its steps on a fresh, empty composite and then compares the log and the
 * composite's Level, the count of StartProgress brackets still open. The failOn and onStart hooks
 * let a case make a listener throw or call back into the composite in the middle of a fan-out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ParamName.h"
#include "reports/uProgress.h"

namespace {

using testsupport::PrintTo;
using Log = std::vector<std::string>;

// Writes each call it receives into a log shared by all listeners of a case.
class RecordingListener final : public IProgress {
 public:
  // The log is held by reference, so it must outlive the listener; each test declares its Log
  // before creating listeners.
  RecordingListener(std::string aName, Log& aLog) : name(std::move(aName)), log(aLog) {}
  void StartProgress(const std::string& aText, std::int64_t aCount) override {
    Note("Start " + aText + " " + std::to_string(aCount));
  }
  void DoProgress(std::int64_t aPosition) override { Note("Do " + std::to_string(aPosition)); }
  void ShowMessage(const std::string& aText) override { Note("Message " + aText); }
  void ShowError(const std::string& aText) override { Note("Error " + aText); }
  void CloseProgress() override { Note("Close"); }
  // The query is logged as well, so the log shows which listeners were asked before the composite
  // stopped asking.
  bool IsCanceled() override {
    Note("IsCanceled");
    return canceled;
  }

  std::string name;
  Log& log;
  bool canceled = false;
  std::string failOn;  // a call that raises after it is noted
  // Runs on every Start call, after the call is logged and before any failOn throw.
  std::function<void()> onStart;

 private:
  // Logs first, then runs onStart, then throws if the call matches failOn, so a failing call still
  // appears in the log.
  void Note(const std::string& aCall) {
    log.push_back(name + ": " + aCall);
    if (aCall.starts_with("Start") && onStart) onStart();
    if (!failOn.empty() && aCall.starts_with(failOn)) throw std::runtime_error("listener failed");
  }
};

// Three listeners named a, b and c that share one log; a case registers whichever ones it needs.
struct Listeners {
  std::shared_ptr<RecordingListener> a, b, c;
};

struct CompositeCase {
  const char* name;
  // Runs on a composite that holds no listener yet.
  std::function<void(TMultiProgress&, Listeners&)> steps;
  // Empty unless a case sets it; level defaults to 0, which is the expectation when every Start is
  // closed.
  Log expected{};
  int level = 0;
};

class CompositeTest : public ::testing::TestWithParam<CompositeCase> {};

TEST_P(CompositeTest, FansOutAsTheRulesSay) {
  const CompositeCase& c = GetParam();
  Log log;
  Listeners l{std::make_shared<RecordingListener>("a", log),
              std::make_shared<RecordingListener>("b", log),
              std::make_shared<RecordingListener>("c", log)};
  auto composite = std::make_shared<TMultiProgress>();
  c.steps(*composite, l);
  EXPECT_EQ(log, c.expected);
  // Level is checked after the steps: starts minus closes, and it never drops below zero, as the
  // two-closes case shows.
  EXPECT_EQ(composite->Level(), c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CompositeTest,
    ::testing::Values(CompositeCase{.name = "DuplicateAddKeepsOneEntry",
                                    .steps =
                                        [](TMultiProgress& m, Listeners& l) {
                                          // Duplicates are dropped both within one Add and against
                                          // entries already held, so {a, b, a} and then {a} leave
                                          // two entries, notified in the order they were first
                                          // added.
                                          m.Add({l.a, l.b, l.a});
                                          m.Add({l.a});
                                          EXPECT_EQ(m.Count(), 2);
                                          m.StartProgress("Adding files...", 100);
                                        },
                                    .expected = {"a: Start Adding files... 100",
                                                 "b: Start Adding files... 100"},
                                    .level = 1},
                      CompositeCase{.name = "RemoveOfAnAbsentListenerChangesNothing",
                                    .steps =
                                        [](TMultiProgress& m, Listeners& l) {
                                          m.Add({l.a, l.b});
                                          // Removing c, which was never added, changes nothing;
                                          // removing a leaves only b to receive the later calls.
                                          m.Remove({l.c});
                                          m.Remove({l.a});
                                          m.ShowMessage("sending...");
                                          m.DoProgress(5000);
                                        },
                                    .expected = {"b: Message sending...", "b: Do 5000"}},
                      CompositeCase{.name = "WithoutListenersOnlyTheLevelMoves",
                                    .steps =
                                        [](TMultiProgress& m, Listeners&) {
                                          // With no listeners the calls go nowhere, but Level
                                          // still counts: two starts and one close leave 1, and
                                          // IsCanceled reports false.
                                          m.StartProgress("outer", 0);
                                          m.StartProgress("inner", 100);
                                          m.CloseProgress();
                                          EXPECT_FALSE(m.IsCanceled());
                                        },
                                    .level = 1},
                      CompositeCase{.name = "TwoClosesAfterOneStartLeaveLevelZero",
                                    .steps =
                                        [](TMultiProgress& m, Listeners& l) {
                                          // The second Close is still passed on to the listener,
                                          // while Level stays at 0 instead of going to -1.
                                          m.Add({l.a});
                                          m.StartProgress("x", 1);
                                          m.CloseProgress();
                                          m.CloseProgress();
                                        },
                                    .expected = {"a: Start x 1", "a: Close", "a: Close"}},
                      CompositeCase{.name = "FirstCancellingListenerEndsTheQuery",
                                    .steps =
                                        [](TMultiProgress& m, Listeners& l) {
                                          // The query stops at the first listener that reports
                                          // cancel, so c is never asked.
                                          l.b->canceled = true;
                                          m.Add({l.a, l.b, l.c});
                                          EXPECT_TRUE(m.IsCanceled());
                                        },
                                    .expected = {"a: IsCanceled", "b: IsCanceled"}},
                      CompositeCase{.name = "ListenerErrorReachesCallerAndStopsTheFanOut",
                                    .steps =
                                        [](TMultiProgress& m, Listeners& l) {
                                          // a throws on Error, and the exception reaches the
                                          // caller before b is notified; both listeners stay
                                          // registered, so the next call reaches a and b.
                                          l.a->failOn = "Error";
                                          m.Add({l.a, l.b});
                                          EXPECT_THROW(m.ShowError("boom"), std::runtime_error);
                                          m.ShowMessage("still usable");
                                        },
                                    .expected = {"a: Error boom", "a: Message still usable",
                                                 "b: Message still usable"}},
                      CompositeCase{.name = "ListenerMayRegisterAnotherFromWithinACall",
                                    .steps =
                                        [](TMultiProgress& m, Listeners& l) {
                                          // c is added while Start is being passed on, and it
                                          // receives that same Start in the same pass; afterwards
                                          // the hook is cleared and c removed, so Close reaches
                                          // only a.
                                          l.a->onStart = [&m, &l] { m.Add({l.c}); };
                                          m.Add({l.a});
                                          m.StartProgress("x", 1);
                                          l.a->onStart = nullptr;
                                          m.Remove({l.c});
                                          m.CloseProgress();
                                        },
                                    .expected = {"a: Start x 1", "c: Start x 1", "a: Close"}},
                      CompositeCase{.name = "RemoveAllEmptiesTheList",
                                    .steps =
                                        [](TMultiProgress& m, Listeners& l) {
                                          m.Add({l.a, l.b});
                                          // After RemoveAll no one is notified, but Start still
                                          // raises Level to 1.
                                          m.RemoveAll();
                                          m.StartProgress("x", 1);
                                          EXPECT_EQ(m.Count(), 0);
                                        },
                                    .level = 1}),
    testsupport::RowName());

// Dropping the last reference to a composite with one bracket open sends each listener a single
// Close and releases the composite's references; the log is cleared after Start so that only those
// closes remain.
TEST(CompositeLifetime, FreeingSendsEachListenerOneClose) {
  Log log;
  auto a = std::make_shared<RecordingListener>("a", log);
  auto b = std::make_shared<RecordingListener>("b", log);
  {
    std::shared_ptr<IMultiProgress> composite =
        std::make_shared<TMultiProgress>(std::vector<IProgressRef>{a, b});
    composite->StartProgress("x", 1);
    log.clear();
  }
  EXPECT_EQ(log, (Log{"a: Close", "b: Close"}));
  EXPECT_EQ(a.use_count(), 1) << "the composite released its reference";
}

// The null listener counts brackets the same way: extra closes leave Level at 0, and it never
// reports cancel.
TEST(CompositeLifetime, NullListenerCountsNestedBrackets) {
  TNullProgress progress;
  progress.StartProgress("outer", 0);
  progress.StartProgress("inner", 0);
  progress.CloseProgress();
  EXPECT_EQ(progress.Level(), 1);
  progress.CloseProgress();
  progress.CloseProgress();
  EXPECT_EQ(progress.Level(), 0);
  EXPECT_FALSE(progress.IsCanceled());
}

// Each call returns the same composite, so a listener added through one call hears messages sent
// through another; a is removed again so later tests that use the shared composite do not reach
// it.
TEST(CompositeLifetime, GetMultiProgressAlwaysGivesTheSameComposite) {
  Log log;
  auto a = std::make_shared<RecordingListener>("a", log);
  GetMultiProgress()->Add({a});
  GetMultiProgress()->ShowMessage("hello");
  GetMultiProgress()->Remove({a});
  EXPECT_EQ(GetMultiProgress(), GetMultiProgress());
  EXPECT_EQ(log, Log{"a: Message hello"});
}

}  // namespace
