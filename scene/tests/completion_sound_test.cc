/*
 * Tests the sound played when a timed operation ends: CompletionSound(0) starts timing and
 * CompletionSound(1) stops it, playing the preference sound once the elapsed time reaches the
 * PREF_SNDAFTER threshold. The fixture swaps in a clock that reads a variable and a player that
 * records paths, and restores both afterwards. A bare sound name resolves in the program folder.
 */
#include "scene/completion_sound.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/error_log.h"
#include "scene/pref_builder.h"
#include "scene/pref_numbers.h"
#include "scene/tests/pref_fixture.h"

namespace molt {
namespace {

// FakeClock returns this value, so a test advances time by adding to it.
double now = 0;
double FakeClock() { return now; }
std::vector<std::string> played;
void RecordPlay(const char* path) { played.push_back(path); }

class CompletionSoundTest : public PrefTest {
 protected:
  void SetUp() override {
    BuildPreferenceDefaults();  // sound after 3 minutes, "hurrah.wav"
    SetProgramPath("/opt/moltrave/moltrave64.exe");
    SetCompletionClockForTest(&FakeClock);
    SetCompletionSoundPlayer(&RecordPlay);
    now = 1000;
    played.clear();
  }
  void TearDown() override {
    SetCompletionClockForTest(nullptr);
    SetCompletionSoundPlayer(nullptr);
  }
  // Times an operation of `seconds`.
  static void Run(double seconds) {
    CompletionSound(0);
    now += seconds;
    CompletionSound(1);
  }
};

TEST_F(CompletionSoundTest, PlaysAfterLongOperationsOnly) {
  Run(179.9);
  EXPECT_TRUE(played.empty());
  // Exactly 180 seconds plays, so reaching the threshold is enough, while 179.9 played nothing.
  Run(180);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], std::string(ProgramFolder().Text()) + "hurrah.wav");

  SetPrefDouble(PREF_SNDAFTER, 0);  // after every timed operation
  Run(0);
  EXPECT_EQ(played.size(), 2u);
  CompletionSound(1);  // not timing: nothing
  EXPECT_EQ(played.size(), 2u);
}

// The second start does not restart timing: 200 seconds have passed since the first start, over
// the threshold, though only 100 have passed since the second.
TEST_F(CompletionSoundTest, ASecondStartKeepsTheFirst) {
  CompletionSound(0);
  now += 100;
  CompletionSound(0);
  now += 100;
  CompletionSound(1);
  EXPECT_EQ(played.size(), 1u);
}

TEST_F(CompletionSoundTest, NamesWithAFolderAreUsedAsTheyAre) {
  SetPrefDouble(PREF_SNDAFTER, 0);
  for (const char* name : {"C:\\sounds\\done.wav", "/usr/share/sounds/done.wav"}) {
    SetPrefText(PREF_DONESOUND, name);
    Run(1);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), name);
  }
}

// The name comes from the preferences file: one too long to play is logged, not a failed check.
TEST_F(CompletionSoundTest, OverlongNameIsLoggedAndPlaysNothing) {
  ErrorLog log(folder_.c_str(), 0);
  SetErrorLogForTest(&log);
  SetPrefDouble(PREF_SNDAFTER, 0);
  SetPrefText(PREF_DONESOUND, std::string(255, 'a').c_str());
  Run(1);
  SetErrorLogForTest(nullptr);
  log.Flush();
  EXPECT_TRUE(played.empty());
  EXPECT_TRUE(Asked("assert").empty());
  std::ifstream in(log.path().Text());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, kSoundNameTooLong);
  // 254 characters plays, so 255 is the first length rejected.
  SetPrefText(PREF_DONESOUND, std::string(254, 'a').c_str());
  Run(1);
  EXPECT_EQ(played.size(), 1u);
}

}  // namespace
}  // namespace molt
