/*
 * Tests of the recent scene, export and script lists kept in the preference store. A path equal to
 * an existing entry, ignoring case, moves to the top. Preferences 87 and 88 bound the list
 * lengths. Only adding a scene writes the preferences file.
 */
#include "scene/pref_recent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scene/pref_builder.h"
#include "scene/pref_numbers.h"
#include "scene/tests/pref_fixture.h"

namespace molt {
namespace {

class PrefRecentTest : public PrefTest {
 protected:
  void SetUp() override { BuildPreferenceDefaults(); }
  // Collects the recent scenes, newest first.
  static std::vector<std::string> Scenes() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < RecentSceneCount(); ++i) out.push_back(RecentSceneAt(i).Text());
    return out;
  }
};

TEST_F(PrefRecentTest, AnEntryEqualIgnoringCaseMovesToTheTop) {
  for (const char* path : {"C:\\d.mtz", "C:\\c.mtz", "c:\\work\\TAKE1", "C:\\a.mtz"})
    AddRecentScene(path);
  // The same path in different case replaces the older entry instead of adding a second one.
  AddRecentScene("C:\\Work\\Take1");
  EXPECT_EQ(Scenes(),
            (std::vector<std::string>{"C:\\Work\\Take1", "C:\\a.mtz", "C:\\c.mtz", "C:\\d.mtz"}));
  EXPECT_EQ(PrefStore()->Undos().Count(), 0);
}

TEST_F(PrefRecentTest, ListsAreCutToTheirLimits) {
  SetPrefInt(87, 2);
  for (const char* path : {"a", "b", "c"}) AddRecentScene(path);
  EXPECT_EQ(Scenes(), (std::vector<std::string>{"c", "b"}));
  // A limit of 0 leaves the scene list empty even after an add.
  SetPrefInt(87, 0);
  AddRecentScene("d");
  EXPECT_EQ(RecentSceneCount(), 0);

  SetPrefInt(88, 1);
  AddRecentExport("fbx");
  AddRecentExport("abc");
  EXPECT_EQ(RecentExportCount(), 1);
  EXPECT_STREQ(RecentExportAt(0).Text(), "abc");
  AddRecentScript("s1.zrv");
  EXPECT_EQ(RecentScriptCount(), 1);
  EXPECT_STREQ(RecentScriptAt(0).Text(), "s1.zrv");
  // An index past the end gives empty text.
  EXPECT_STREQ(RecentScriptAt(5).Text(), "");
}

TEST_F(PrefRecentTest, OnlyRecentScenesWriteTheFile) {
  // Loading from the test folder sets where the file goes. Removing the file afterwards means any
  // file found later was written by an add.
  LoadPreferencesAtStartup(folder_.c_str());
  std::remove(PrefsFile().c_str());
  AddRecentExport("fbx");
  AddRecentScript("x.zrv");
  EXPECT_FALSE(std::ifstream(PrefsFile()).good());
  AddRecentScene("x.mtz");
  EXPECT_TRUE(std::ifstream(PrefsFile()).good());
}

}  // namespace
}  // namespace molt
