#include "foundation/check.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/ui_services.h"

namespace molt {
namespace {

class CheckTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetAssertionsSilencedForTest(); }
  HeadlessUi ui_;
  ScopedUi scope_{&ui_};
};

TEST_F(CheckTest, FailedCheckBuildsTheStandardTextAndContinues) {
  int value = 3;
  bool ok = MOLT_CHECK(value == 4);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(MOLT_CHECK(value == 3));
  auto log = ui_.TakeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "beep");
  EXPECT_EQ(log[0].style, 0x30u);
  ASSERT_EQ(log[1].kind, "assert");
  const std::string& q = log[1].text;
  const std::string head = "Sorry, imminent crash detected:\rvalue == 4\rFile check_test Line ";
  ASSERT_EQ(q.substr(0, head.size()), head);
  EXPECT_NE(q.find("\rModified "), std::string::npos);
  EXPECT_NE(q.find(std::string(" Compiled ") + BuildDateTime()), std::string::npos);
  const std::string tail = "\r \rWrite crash file before halting?";
  EXPECT_EQ(q.substr(q.size() - tail.size()), tail);
}

TEST_F(CheckTest, NeverAgainSilencesLaterChecks) {
  ui_.ScriptId(static_cast<int32_t>(AssertChoice::kNeverAgain));
  EXPECT_EQ(AssertFail("first"), 0);
  EXPECT_EQ(AssertionsSilenced(), 1);
  ui_.TakeLog();
  EXPECT_EQ(AssertFail("second"), 0);
  EXPECT_TRUE(ui_.TakeLog().empty());  // no beep, no dialog
}

TEST_F(CheckTest, JustStopEndsTheProcess) {
  EXPECT_EXIT(
      {
        HeadlessUi stop;
        stop.ScriptId(static_cast<int32_t>(AssertChoice::kJustStop));
        SetUi(&stop);
        AssertFail("fatal");
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(CheckTest, SaveFirstRunsTheCrashSaverThenEnds) {
  EXPECT_EXIT(
      {
        HeadlessUi stop;
        stop.ScriptId(static_cast<int32_t>(AssertChoice::kSaveFirst));
        SetUi(&stop);
        SetCrashSaver([] { fprintf(stderr, "saved the scene"); });
        AssertFail("fatal");
      },
      ::testing::ExitedWithCode(3), "saved the scene");
}

}  // namespace
}  // namespace molt
