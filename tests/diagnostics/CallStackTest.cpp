/*
 * Exercises the call stack of named frames. Push adds a frame and returns it so parameters can be
 * set on it, and Pop and Clear remove frames without failing on an empty stack. Peek gives the top
 * frame or throws std::out_of_range. A process-wide stack from CallStack() keeps frames between
 * calls. Each frame's parameters are a list of Name=Value lines, where setting a name replaces its
 * line in place and names match without regard to case.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ParamName.h"
#include "diagnostics/uMAVCallStack.h"

namespace {

using testsupport::PrintTo;

// Pop removes only the top frame, so the frame pushed first is on top again and the count drops
// from 2 to 1.
TEST(CallStack, PushPushPopLeavesTheFirstFrameOnTop) {
  TMAVCallStack stack;
  stack.Push("A");
  stack.Push("B");
  stack.Pop();
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_EQ(stack.Peek().Name(), "A");
}

// Push returns a reference to the frame it stored; the address check below shows Peek hands back
// that very object, so parameters set through the reference are on the stack.
TEST(CallStack, PushReturnsTheTopFrameForItsParameters) {
  TMAVCallStack stack;
  stack.Push("TMForm.ProcessSave");
  auto& frame = stack.Push("CheckFileInfo and SaveFile");
  frame.Params().SetValues("File", "/media/disc/a.txt");
  EXPECT_EQ(&stack.Peek(), &frame);
  ASSERT_EQ(stack.Peek().Params().Count(), 1);
  EXPECT_EQ(stack.Peek().Params().Strings(0), "File=/media/disc/a.txt");
}

// Pop and Clear on an empty stack must not throw and leave the count at 0.
TEST(CallStack, PopAndClearOnEmptyStackDoNothing) {
  TMAVCallStack stack;
  stack.Pop();
  stack.Clear();
  EXPECT_EQ(stack.Count(), 0);
}

TEST(CallStack, ClearRemovesEveryFrame) {
  TMAVCallStack stack;
  for (const char* name :
       {"TMForm.ProcessSave", "TPhysFATScanner.Create", "CheckFileInfo and SaveFile"})
    stack.Push(name);
  stack.Clear();
  EXPECT_EQ(stack.Count(), 0);
  // A cleared stack is reusable: the next Push becomes the new top.
  stack.Push("TMForm.ProcessScan");
  EXPECT_EQ(stack.Peek().Name(), "TMForm.ProcessScan");
}

// Peek has no frame to return here, so it throws instead of handing back anything.
TEST(CallStack, PeekOnEmptyStackFailsLoudly) {
  TMAVCallStack stack;
  EXPECT_THROW(stack.Peek(), std::out_of_range);
}

// What one part of the program pushes, another part sees on top.
TEST(CallStack, ProcessWideStackKeepsFramesBetweenCalls) {
  // Cleared first and last because the process-wide stack outlives this test and may hold frames
  // pushed elsewhere.
  CallStack().Clear();
  CallStack().Push("TMForm.ProcessScan");
  CallStack().Push("TMForm.btnNextClick");
  EXPECT_EQ(CallStack().Count(), 2);
  EXPECT_EQ(CallStack().Peek().Name(), "TMForm.btnNextClick");
  CallStack().Clear();
  EXPECT_EQ(CallStack().Count(), 0);
}

// ---- Setting parameters: the line of the name gets the value, or one is appended.

struct ParamCase {
  // Row name, the name/value pairs set in order, and the lines expected afterwards.
  const char* name;
  std::vector<std::pair<std::string, std::string>> sets;
  std::vector<std::string> lines;
};

class FrameParams : public testing::TestWithParam<ParamCase> {};

TEST_P(FrameParams, NameValueLinesInOrderFirstSet) {
  TMAVCallStackItem frame("TMForm.ProcessScan");
  // Applies the row's sets in order, then reads every line back by index.
  for (const auto& [name, value] : GetParam().sets) frame.Params().SetValues(name, value);
  std::vector<std::string> lines;
  for (int i = 0; i < frame.Params().Count(); ++i) lines.push_back(frame.Params().Strings(i));
  EXPECT_EQ(lines, GetParam().lines);
}

// Names match ignoring case, and the replacing line takes the latest spelling ("drive=F"). The
// value is everything after the name's '=' and may hold '=' itself; an empty value still keeps a
// line.
INSTANTIATE_TEST_SUITE_P(
    Sets, FrameParams,
    testing::Values(
        ParamCase{"FreshFrameGetsOneLine", {{"Drive", "E"}}, {"Drive=E"}},
        ParamCase{"SettingTwiceReplaces", {{"File", "a.txt"}, {"File", "b.txt"}}, {"File=b.txt"}},
        ParamCase{"ReplacedLineKeepsItsPlace",
                  {{"Drive", "E"}, {"File", "a.txt"}, {"Drive", "F"}},
                  {"Drive=F", "File=a.txt"}},
        ParamCase{"NamesMatchIgnoringCase", {{"Drive", "E"}, {"drive", "F"}}, {"drive=F"}},
        ParamCase{"ValueMayHoldEqualsSign", {{"File", "a=b"}}, {"File=a=b"}},
        ParamCase{"EmptyValueKeepsLine", {{"File", ""}}, {"File="}},
        ParamCase{"NoSetsNoLines", {}, {}}),
    testsupport::RowName());

TEST(FrameParams, ValuesReadsBackThroughTheName) {
  TMAVCallStackItem frame("X");
  frame.Params().SetValues("File", "a=b");
  EXPECT_EQ(frame.Params().Values("File"), "a=b");
  // An unknown name reads as an empty value and has index -1, and Strings past the last line
  // throws std::out_of_range.
  EXPECT_EQ(frame.Params().Values("Drive"), "");
  EXPECT_EQ(frame.Params().IndexOfName("Drive"), -1);
  EXPECT_THROW(frame.Params().Strings(1), std::out_of_range);
}

}  // namespace
