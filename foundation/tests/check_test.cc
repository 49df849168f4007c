#include "foundation/check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/error_log.h"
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

// On a thread that may not show boxes (a fetcher or pool worker) a failed check is logged and
// shown in the status line, without a dialog, and the caller goes on.
TEST_F(CheckTest, WorkerThreadsLogFailedChecksInsteadOfAsking) {
  char folder[] = "/tmp/moltrave_check_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  {
    ErrorLog log(folder, 0);
    SetErrorLogForTest(&log);
    bool result = true;
    std::thread worker([&] {
      MarkThreadWithoutDialogs();
      EXPECT_FALSE(ThreadMayShowDialogs());
      result = MOLT_CHECK(1 + 1 == 3);
    });
    worker.join();
    SetErrorLogForTest(nullptr);
    EXPECT_FALSE(result);
    EXPECT_TRUE(ThreadMayShowDialogs());  // this thread was not marked
    EXPECT_TRUE(ui_.TakeLog().empty());  // neither a beep nor a dialog
    EXPECT_EQ(ui_.status(), "A consistency check failed on a worker thread; see the error log.");
    log.Flush();
    std::ifstream in(std::string(folder) + "/" + ErrorLog::kFileName);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind(
                  "Consistency check failed on a worker thread: 1 + 1 == 3 File check_test Line ", 0),
              0u);
  }
  std::filesystem::remove_all(folder);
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

// Save First ends in order: the error log's buffered lines and what the crash saver logs reach
// the log file before the process ends.
TEST_F(CheckTest, SaveFirstFlushesTheErrorLogAndRunsTheCrashSaverThenEnds) {
  char folder[] = "/tmp/moltrave_check_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string log_path = std::string(folder) + "/" + ErrorLog::kFileName;
  EXPECT_EXIT(
      {
        HeadlessUi stop;
        stop.ScriptId(static_cast<int32_t>(AssertChoice::kSaveFirst));
        SetUi(&stop);
        auto* log = new ErrorLog(folder, 0);  // no flush thread: only an explicit flush writes
        SetErrorLogForTest(log);
        LogError("what led to the failed check");
        SetCrashSaver([] {
          LogError("crash file written");
          fprintf(stderr, "saved the scene");
        });
        AssertFail("fatal");
      },
      ::testing::ExitedWithCode(3), "saved the scene");
  std::ifstream in(log_path);
  std::stringstream text;
  text << in.rdbuf();
  // (Headless, the failed check itself is logged too.)
  EXPECT_EQ(text.str(),
            "what led to the failed check\n"
            "Sorry, imminent crash detected:\rfatal\r \rWrite crash file before halting?\n"
            "crash file written\n");
  std::remove(log_path.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace molt
