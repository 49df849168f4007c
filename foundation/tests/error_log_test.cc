/*
 * Tests ErrorLog, which writes posted messages to a file in a given folder and also shows them on
 * the status line of the UI that ScopedUi installs. A run of identical messages is written once.
 * The count of further copies is written as a "(repeated N more times)" line when a different
 * message arrives or on a flush. Stamped messages are never folded. With zero as the second
 * constructor argument the tests call Flush by hand; with a nonzero value the count appears
 * without a Flush call.
 */
#include "foundation/error_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/ui_services.h"

namespace molt {
namespace {

// Global, so it keeps its value between tests; the status test assigns it before each step that
// depends on it.
double fake_now = 100;
double FakeClock() { return fake_now; }

class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name give each test its own folder, so concurrent runs and
    // sibling tests get separate log files.
    folder_ = std::filesystem::temp_directory_path() /
              ("moltrave_log_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Contents() {
    std::ifstream in(folder_ / ErrorLog::kFileName, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path folder_;
  HeadlessUi ui_;
  // Declared after ui_, so the UI is built before it is installed and is destroyed after it, since
  // members are destroyed in reverse order.
  ScopedUi scope_{&ui_};
};

TEST_F(ErrorLogTest, RepeatsAreCountedBeforeTheNextMessage) {
  ErrorLog log((folder_.string() + "/").c_str(), 0);
  EXPECT_EQ(log.path().Text(), (folder_ / "Moltrave_error_log.txt").string());
  // The first copy is written at once and the other two only raise the pending count, which is
  // written as "repeated 2 more times" when "another" arrives.
  for (int i = 0; i < 3; ++i) log.Post("disk full");
  log.Post("another\n");  // already ends with a line feed: no second one
  log.Post("");           // writes nothing
  log.Flush();
  EXPECT_EQ(Contents(), "disk full\n(repeated 2 more times)\nanother\n");
}

TEST_F(ErrorLogTest, FlushWritesThePendingCountAndForgetsTheMessage) {
  ErrorLog log(folder_.string().c_str(), 0);
  for (int i = 0; i < 3; ++i) log.Post("same");
  log.Flush();
  log.Post("same");
  log.Flush();
  EXPECT_EQ(Contents(), "same\n(repeated 2 more times)\nsame\n");
}

TEST_F(ErrorLogTest, StampedMessagesAreNeverFoldedAsRepeats) {
  ErrorLog log(folder_.string().c_str(), 0);
  log.PostStamped("saved");
  log.PostStamped("saved");
  std::string text = Contents();
  // "YYYY-MM-DD HH:MM:SS >>> saved\n" twice
  ASSERT_EQ(text.size(), 2 * (19 + 5 + 6));
  EXPECT_EQ(text.substr(19, 11), " >>> saved\n");
  EXPECT_EQ(text.substr(30 + 19, 11), " >>> saved\n");
}

TEST_F(ErrorLogTest, StatusTextsWaitThreeSecondsAfterALoggedMessage) {
  ErrorLog log(folder_.string().c_str(), 0);
  log.set_clock_for_test(FakeClock);
  EXPECT_EQ(log.ShowStatus("before any message"), 1);
  EXPECT_EQ(ui_.status(), "before any message");
  fake_now = 100;
  log.Post("error!");
  EXPECT_EQ(ui_.status(), "error!");
  fake_now = 101;
  EXPECT_EQ(log.ShowStatus("progress"), 0);
  EXPECT_EQ(ui_.status(), "error!");
  fake_now = 103;
  // Three seconds after the message the wait is over, so the new text replaces it.
  EXPECT_EQ(log.ShowStatus("progress"), 1);
  EXPECT_EQ(ui_.status(), "progress");
}

TEST_F(ErrorLogTest, LogLeavesTheStatusLineAloneForRepeats) {
  ErrorLog log(folder_.string().c_str(), 0);
  log.Log("once");
  EXPECT_EQ(ui_.status(), "once");
  ui_.SetStatusText("other");
  // A repeat through Log leaves the status line alone; the Post below shows it again.
  log.Log("once");
  EXPECT_EQ(ui_.status(), "other");
  log.Post("once");
  EXPECT_EQ(ui_.status(), "once");
}

TEST_F(ErrorLogTest, FlushThreadWritesPendingCounts) {
  ErrorLog log(folder_.string().c_str(), 20);
  log.Post("tick");
  log.Post("tick");
  // Polls up to 500 times at 10 ms, about five seconds, and stops as soon as the count line
  // appears.
  for (int i = 0; i < 500 && Contents().find("repeated") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Contents(), "tick\n(repeated 1 more times)\n");
}

TEST_F(ErrorLogTest, EachStartReplacesTheLogAndAnUnwritableFolderStillCounts) {
  { ErrorLog first(folder_.string().c_str(), 0); first.Post("old run"); }
  { ErrorLog second(folder_.string().c_str(), 0); second.Post("new run"); }
  EXPECT_EQ(Contents(), "new run\n");
  // This folder does not exist, yet Post still returns 1 and the message still reaches the status
  // line.
  ErrorLog nowhere((folder_ / "missing" / "deeper").string().c_str(), 0);
  EXPECT_EQ(nowhere.Post("shown only"), 1);
  EXPECT_EQ(ui_.status(), "shown only");
}

TEST_F(ErrorLogTest, ManyThreadsLogWithoutLosingLines) {
  {
    ErrorLog log(folder_.string().c_str(), 5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&log, t] {
        // Every line is distinct, so none are folded, and 4 threads of 200 lines give the 800 line
        // feeds counted below.
        for (int i = 0; i < 200; ++i) log.Log(("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str());
      });
    for (auto& th : threads) th.join();
  }
  std::string text = Contents();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 800);
}

}  // namespace
}  // namespace molt
