// The shot preset store: its file, matching a shot, applying and saving presets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "imaging/requests/tests/shot_row_fixture.h"
#include "imaging/setup/shot_presets.h"
#include "imaging/shot_runtime.h"
#include "imaging/test_support/temp_folder.h"

namespace molt {
namespace {

// Only the last four characters count, so "u1000" packs like "1000"; shorter codes unpack
// unchanged, and 0 unpacks to an empty text.
TEST(PresetStoreTest, PacksCodesFromTheirLastFourCharacters) {
  EXPECT_EQ(PackCode("SHOT"), 1397247828);
  EXPECT_EQ(PackCode("u1000"), PackCode("1000"));
  EXPECT_EQ(UnpackCode(PackCode("aspc")), "aspc");
  EXPECT_EQ(UnpackCode(PackCode("def")), "def");
  EXPECT_EQ(UnpackCode(0), "");
}

TEST(PresetStoreTest, FileRoundTripKeepsSetsEntriesAndOrder) {
  TempFolder folder;
  // Blanks before config are allowed, the name ends at its second quote, the second aspc is
  // ignored, a quoted type is stored as its packed number, and "not a line" fits no form and is
  // skipped.
  std::string path = folder.Write("in.txt",
                                  "# presets\n  config 'u000'\nname \"HD \"broadcast\"\naspc 1.777777777777\n"
                                  "type 'SHOT'\nSHOT 1\nnot a line\naspc 2\n");
  PresetStore store;
  ASSERT_TRUE(store.ReadFile(path.c_str()));
  const int32_t set = PackCode("u000");
  EXPECT_EQ(store.Text(set, PackCode("name")), "HD ");
  EXPECT_DOUBLE_EQ(store.Number(set, PackCode("aspc")), 1.777777777777);  // the first of two
  EXPECT_EQ(store.Number(set, PackCode("type")), 1397247828);
  EXPECT_FALSE(store.Has(set, PackCode("not")));  // matches no form: skipped
  std::string out = folder.File("out.txt");
  ASSERT_TRUE(store.WriteFile(out.c_str()));
  // Writing, reading back and writing again must give identical text, so the written form is
  // stable.
  PresetStore again;
  ASSERT_TRUE(again.ReadFile(out.c_str()));
  std::string second = folder.File("again.txt");
  ASSERT_TRUE(again.WriteFile(second.c_str()));
  std::ifstream a(out), b(second);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
  EXPECT_NE(sa.str().find("config 'u000'\n"), std::string::npos);
  EXPECT_FALSE(store.ReadFile(folder.File("missing.txt").c_str()));
}

class ShotPresetsTest : public ShotRowTest {
 protected:
  ShotPresetsTest() : scope_(&ui_) {
    // Points the store at a file in the temporary folder; the reset makes LoadShotPresets read
    // again instead of keeping an earlier test's store.
    setenv("MOLTRAVE_SHOT_PRESETS", folder_.File("shotpreset.txt").c_str(), 1);
    ResetShotPresets();
    SetDouble(SHOT_RATE, 24);
    SetDouble(SHOT_REFASP, 1.7778);
    SetInt(kShotRollingEnableAttr, 0);
    SetDouble(kShotRollingShutterAttr, 0);
  }
  ~ShotPresetsTest() override {
    ResetShotPresets();
    unsetenv("MOLTRAVE_SHOT_PRESETS");
  }
  TempFolder folder_;
  HeadlessUi ui_;
  ScopedUi scope_;
};

TEST_F(ShotPresetsTest, SaveMatchApplyAndDelete) {
  // The file does not exist yet, so the load warns once.
  LoadShotPresets();
  auto log = ui_.TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Could not find shotpresets?!");
  ASSERT_TRUE(SaveShotPresetAs(store_, 0, "Film"));
  EXPECT_EQ(FindMatchingPreset(store_, 0), 0);
  EXPECT_EQ(ShotPresetListLines(), (std::vector<std::string>{"Apply Image Format Preset", "Film", "Save As...", "Delete preset"}));
  // Same name in other capitals: asked, and the set is kept.
  ui_.ScriptId(kIdOk);
  // OK answers the overwrite question; the set count stays 1 and the reloaded name is FILM.
  ASSERT_TRUE(SaveShotPresetAs(store_, 0, "FILM"));
  EXPECT_EQ(ShotPresetSets().size(), 1u);
  // The file reads back the same presets.
  ResetShotPresets();
  LoadShotPresets();
  EXPECT_EQ(ShotPresetListLines()[1], "FILM");
  // A changed shot no longer matches; applying the preset brings it back.
  SetDouble(SHOT_RATE, 30);
  SetInt(kShotRollingEnableAttr, 1);
  SetDouble(kShotRollingShutterAttr, 0.5);
  // A changed rate and rolling shutter make the shot match no preset.
  EXPECT_EQ(FindMatchingPreset(store_, 0), -1);
  ShotRuntimeTable runtimes;
  store_.SuppressUndo();
  // Undo is suppressed around ApplyShotPreset, which writes inside the caller's undo hold.
  ApplyShotPreset(store_, runtimes, 0, ShotPresetSets()[0]);
  store_.EndUndoSuppress();
  double rate = 0;
  int32_t rolling = 1;
  store_.Get(DT_DBL, &rate, 8, SHOT, 0, SHOT_RATE);
  store_.Get(DT_INT, &rolling, 4, SHOT, 0, kShotRollingEnableAttr);
  EXPECT_EQ(rate, 24);
  EXPECT_EQ(rolling, 0);  // a roll of 0 switches compensation off
  // Earlier log entries are dropped, then Yes answers the delete question; the reload shows that
  // the file now holds no presets.
  ui_.TakeLog();
  ui_.ScriptId(kIdYes);
  EXPECT_TRUE(DeleteMatchingShotPreset(store_, 0));
  EXPECT_TRUE(ShotPresetSets().empty());
  ResetShotPresets();
  LoadShotPresets();
  EXPECT_TRUE(ShotPresets().Empty());
}

}  // namespace
}  // namespace molt
