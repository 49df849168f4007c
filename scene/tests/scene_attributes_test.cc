/*
 * Tests the shot-access facet's scene-attribute helpers against the fixture's scene and preference
 * stores. Each test writes attributes with undo suppressed or inside an UndoBegin/UndoAccept pair,
 * calls a ShotAxs method or free helper, then reads the attributes back through the fixture's
 * typed getters or the Text helper. Undo tests rely on UndoAccept closing a group, so that Undo(0)
 * and Redo move between the old and new values. Most tests end by asserting that the check capture
 * collected nothing, so any store check raised along the way fails the test. The unique-id clock
 * and the direction hook are global, and each is installed and cleared inside the test that uses
 * it.
 */
#include "scene/scene_attributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <regex>
#include <utility>
#include <vector>

#include "scene/store_text.h"
#include "scene/tests/scene_fixture.h"

namespace molt {
namespace {

using SceneAttributesTest = SceneFixture;

// Reads the text at SCENE path a0/a1 into a StringBuf and returns a copy; with a1 left at -1 the
// path stops at a0, and an attribute that was never written reads as "", as the write-stamp check
// expects.
std::string Text(const SceneStore& store, int a0, int a1 = -1) {
  StringBuf text;
  GetStoreText(store, &text, a0, a1);
  return text.Text();
}

TEST_F(SceneAttributesTest, SceneInfoRoundTripsBehindItsPrefix) {
  // The cases are empty text, a single character, a long sentence and multi-byte UTF-8; each must
  // be stored as the prefix followed by the text, and read back with the prefix stripped.
  for (const char* text : {"", "x", "Shot on the roof, take 3 of 7 (long enough for the heap)",
                           "caf\xC3\xA9"}) {
    SCOPED_TRACE(text);
    scene_.SuppressUndo();
    SetSceneInfo(scene_, text);
    scene_.EndUndoSuppress();
    EXPECT_EQ(Text(scene_, SCENE, SCENE_FINFO), std::string(kSceneInfoPrefix) + text);
    // The buffer starts as "junk" so the test proves GetSceneInfo replaces its contents rather
    // than leaving or appending to them.
    StringBuf back("junk");
    GetSceneInfo(scene_, &back);
    EXPECT_STREQ(back.Text(), text);
  }
  // A stored text no longer than the prefix reads back as empty; so does an absent one.
  scene_.SuppressUndo();
  SetStoreText(scene_, "short", SCENE, SCENE_FINFO);
  scene_.EndUndoSuppress();
  StringBuf back("junk");
  GetSceneInfo(scene_, &back);
  EXPECT_STREQ(back.Text(), "");
  // A default-constructed SceneStore has no SCENE table at all, which covers the absent-attribute
  // path.
  SceneStore empty;
  back.AssignText("junk");
  GetSceneInfo(empty, &back);
  EXPECT_STREQ(back.Text(), "");
  // Neither the short text nor the missing table may raise a store check.
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(SceneAttributesTest, SceneInfoChangeIsUndoable) {
  // The starting value is written without undo, so the only undo record is the change to "after";
  // Undo(0) must then bring back "before" and Redo reapply "after".
  scene_.SuppressUndo();
  SetSceneInfo(scene_, "before");
  scene_.EndUndoSuppress();
  scene_.UndoBegin();
  SetSceneInfo(scene_, "after");
  scene_.UndoAccept("Scene info");
  StringBuf info;
  scene_.Undo(0);
  GetSceneInfo(scene_, &info);
  EXPECT_STREQ(info.Text(), "before");
  scene_.Redo();
  GetSceneInfo(scene_, &info);
  EXPECT_STREQ(info.Text(), "after");
}

TEST_F(SceneAttributesTest, StampsLocalAndUniversalTime) {
  // Group 1 captures the universal-time part up to the minute; the local part is checked only for
  // its shape, since the test cannot know the local zone.
  const std::regex stamp(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d \((\d{4}-\d\d-\d\dT\d\d:\d\d):\d\dGMT\))");
  // The time is taken before stamping, so the stamp's minute is either this UTC minute or the next
  // one.
  const std::time_t before = std::time(nullptr);
  scene_.SuppressUndo();
  // Argument 1 writes the creation stamp at SCENE_CTIME; the call with 0 further down writes
  // SCENE_WTIME instead.
  axs_.StampSceneTime(1);
  scene_.EndUndoSuppress();
  const std::string created = Text(scene_, SCENE, SCENE_CTIME);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(created, match, stamp)) << created;
  // The universal part is today's UTC time, to the minute (allowing for a minute boundary).
  std::tm utc{};
  gmtime_r(&before, &utc);
  char minute[32];
  std::strftime(minute, sizeof(minute), "%Y-%m-%dT%H:%M", &utc);
  // Example: before at 12:59:59 UTC and the stamp written at 13:00:00 gives minute "...T12:59" but
  // a stamp of "...T13:00", which matches next_minute.
  const std::time_t later = before + 60;
  gmtime_r(&later, &utc);
  char next_minute[32];
  std::strftime(next_minute, sizeof(next_minute), "%Y-%m-%dT%H:%M", &utc);
  EXPECT_TRUE(match[1] == minute || match[1] == next_minute) << created;
  EXPECT_EQ(Text(scene_, SCENE, SCENE_WTIME), "");  // the write stamp is another attribute

  scene_.SuppressUndo();
  axs_.StampSceneTime(0);
  scene_.EndUndoSuppress();
  EXPECT_TRUE(std::regex_match(Text(scene_, SCENE, SCENE_WTIME), stamp));
}

TEST_F(SceneAttributesTest, TypedGettersAndSettersUseTheirAttributes) {
  scene_.SuppressUndo();
  // Distinct values 1, 3, 5 and 4 make a getter or setter that uses the wrong attribute fail.
  axs_.SetOnlySelectedFlag(1);
  axs_.SetRunTextureFlag(3);
  axs_.SetWholeAffectsMeshes(5);
  scene_.EndUndoSuppress();
  SetInt(scene_, 4, SCENE, SCENE_MEDIT);
  const int64_t uid = 1234567890123;
  scene_.SuppressUndo();
  // The scene id is an 8-byte DT_LONGID at attribute 71; the value needs more than 32 bits, so
  // SceneUid must return the full 64-bit datum.
  scene_.Set(DT_LONGID, &uid, 8, SCENE, 71);
  scene_.EndUndoSuppress();

  EXPECT_EQ(GetInt(scene_, SCENE, SCENE_ONLYSEL), 1);
  EXPECT_EQ(axs_.OnlySelectedFlag(), 1);
  EXPECT_EQ(GetInt(scene_, SCENE, SCENE_RUNTEXTURE), 3);
  EXPECT_EQ(axs_.RunTextureFlag(), 3);
  // SetWholeAffectsMeshes is expected to write attribute 81.
  EXPECT_EQ(GetInt(scene_, SCENE, 81), 5);
  int32_t mesh = 0;
  // EditMesh stores the value through the caller's pointer and returns that same pointer.
  EXPECT_EQ(axs_.EditMesh(&mesh), &mesh);
  EXPECT_EQ(mesh, 4);
  EXPECT_EQ(axs_.SceneUid(), uid);
  EXPECT_TRUE(checks_.Take().empty());

  // Changing the flag inside an undo group, then undoing and redoing it, shows that the typed
  // setter records undo.
  scene_.UndoBegin();
  axs_.SetOnlySelectedFlag(0);
  scene_.UndoAccept("Only selected");
  scene_.Undo(0);
  EXPECT_EQ(axs_.OnlySelectedFlag(), 1);
  scene_.Redo();
  EXPECT_EQ(axs_.OnlySelectedFlag(), 0);
}

TEST_F(SceneAttributesTest, FineTuneSettingsTravelBothWays) {
  // Preferences 54 and 55 map to SCENE_FTUNE_AUTO and SCENE_FTUNE_KSPACE, and preferences 56 to 59
  // map to the four doubles starting at SCENE_FTUNE_TSIZE, which here hold 10.5 through 13.5.
  SetInt(prefs_, 1, 54);
  SetInt(prefs_, 2, 55);
  for (int i = 0; i < 4; ++i) SetDouble(prefs_, 10.5 + i, 56 + i);
  scene_.SuppressUndo();
  axs_.FineTuneFromPrefs();
  scene_.EndUndoSuppress();
  EXPECT_EQ(GetInt(scene_, SCENE, SCENE_FTUNE_AUTO), 1);
  EXPECT_EQ(GetInt(scene_, SCENE, SCENE_FTUNE_KSPACE), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetDouble(scene_, SCENE, SCENE_FTUNE_TSIZE + i), 10.5 + i);

  // Only AUTO and VSRCH change in the scene; after copying back, preference 54 becomes 0,
  // preference 59 becomes 99, and the unchanged preference 55 still reads 2.
  SetInt(scene_, 0, SCENE, SCENE_FTUNE_AUTO);
  SetDouble(scene_, 99.0, SCENE, SCENE_FTUNE_VSRCH);
  prefs_.SuppressUndo();
  axs_.FineTuneToPrefs();
  prefs_.EndUndoSuppress();
  EXPECT_EQ(GetInt(prefs_, 54), 0);
  EXPECT_EQ(GetInt(prefs_, 55), 2);
  EXPECT_EQ(GetDouble(prefs_, 59), 99.0);
  EXPECT_TRUE(checks_.Take().empty());
}

// FakeClock reports fake_now once it is installed with SetUniqueIdClock; passing nullptr
// afterwards puts the normal clock back.
int64_t fake_now = 0;
int64_t FakeClock() { return fake_now; }

TEST_F(SceneAttributesTest, ExtraPointsGetIncreasingIdsAndDeleteUndoably) {
  SetUniqueIdClock(FakeClock);
  // Setting the clock 100 past the last issued id makes the first new id equal fake_now, and the
  // second id, drawn in the same tick, is one higher.
  fake_now = LastUniqueId() + 100;  // one clock tick for both
  scene_.UndoBegin();
  EXPECT_EQ(axs_.NewExtraPoint(), 0);
  EXPECT_EQ(axs_.NewExtraPoint(), 1);
  scene_.UndoAccept("New extra points");
  SetUniqueIdClock(nullptr);
  int64_t id0 = 0, id1 = 0;
  // Element index 2 of an EXTRA row holds that point's 8-byte id.
  scene_.Get(DT_LONGID, &id0, 8, EXTRA, 0, 2);
  scene_.Get(DT_LONGID, &id1, 8, EXTRA, 1, 2);
  EXPECT_EQ(id0, fake_now);
  EXPECT_EQ(id1, id0 + 1);

  scene_.UndoBegin();
  // Deleting row 0 shifts row 1 down, so the one remaining row must carry id1.
  axs_.DeleteExtraPoint(0);
  scene_.UndoAccept("Delete extra point");
  ASSERT_EQ(scene_.GetCount(EXTRA), 1);
  int64_t left = 0;
  scene_.Get(DT_LONGID, &left, 8, EXTRA, 0, 2);
  EXPECT_EQ(left, id1);
  // There are two undo groups: the first Undo restores the deleted row, the second removes both
  // new points, and Redo reapplies only the creation.
  scene_.Undo(0);
  EXPECT_EQ(scene_.GetCount(EXTRA), 2);
  scene_.Undo(0);
  EXPECT_EQ(scene_.GetCount(EXTRA), 0);
  scene_.Redo();
  EXPECT_EQ(scene_.GetCount(EXTRA), 2);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(SceneAttributesTest, PerspectiveValuesFallBackToRelativePreferences) {
  using Getter = double (ShotAxs::*)(double) const;
  // Member-function pointers let one loop put all eight perspective getters through the same
  // steps.
  const Getter getters[8] = {&ShotAxs::PerspNear,    &ShotAxs::PerspFar,
                             &ShotAxs::PerspTrkSize, &ShotAxs::PerspKeySize,
                             &ShotAxs::PerspCamSize, &ShotAxs::PerspObjSize,
                             &ShotAxs::PerspLiteSize, &ShotAxs::PerspOrbit};
  // Preferences 397 to 404 hold the relative factors 0.002 to 0.009 for the eight getters, in
  // order.
  for (int i = 0; i < 8; ++i) SetDouble(prefs_, 0.001 * (i + 2), 397 + i);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // While the scene value is zero, the getter returns the relative preference times its
    // argument; for example, i = 0 gives 0.002 * 100 = 0.2.
    EXPECT_NEAR((axs_.*getters[i])(100.0), 0.1 * (i + 2), 1e-12);
    EXPECT_EQ((axs_.*getters[i])(0.0), 0.0);
    // Once the scene attribute at SCENE_PNEAR + i is nonzero, it is returned whatever the argument
    // is.
    SetDouble(scene_, 3.0 + i, SCENE, SCENE_PNEAR + i);
    EXPECT_EQ((axs_.*getters[i])(100.0), 3.0 + i);
    EXPECT_EQ((axs_.*getters[i])(0.0), 3.0 + i);
  }
  // A NaN stored in the scene is returned as it is, not replaced by the relative fallback.
  SetDouble(scene_, std::nan(""), SCENE, SCENE_PNEAR);
  EXPECT_TRUE(std::isnan(axs_.PerspNear(100.0)));
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(SceneAttributesTest, SceneSettingsFromPrefsByGroup) {
  // Preferences 34 to 42 map to scene attributes 14 to 22, preferences 68 and 69 to attributes 60
  // and 61, and preference 491 to attribute 108.
  for (int i = 0; i < 9; ++i) SetDouble(prefs_, 1.0 + i, 34 + i);  // 34 .. 42
  SetDouble(prefs_, 0.5, 68);
  SetDouble(prefs_, 20.0, 69);
  SetDouble(prefs_, 2.5, 491);
  struct Case {
    int flags;
    bool persp, stereo, small;
  };
  // Each case gives a group flag and which of the three attribute groups it must copy;
  // kSettingsAll copies all three.
  for (const Case& c : {Case{kSettingsPerspective, true, false, false},
                        Case{kSettingsStereo, false, true, false},
                        Case{kSettingsSmallVertex, false, false, true},
                        Case{kSettingsAll, true, true, true}}) {
    SCOPED_TRACE(c.flags);
    // Resetting every mapped attribute to -1 before each case exposes any group the call wrote
    // without being asked to.
    for (int a : {14, 15, 16, 17, 18, 19, 20, 21, 22, 60, 61, 108}) SetDouble(scene_, -1, SCENE, a);
    scene_.SuppressUndo();
    axs_.SceneSettingsFromPrefs(c.flags);
    scene_.EndUndoSuppress();
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(GetDouble(scene_, SCENE, 14 + i), c.persp ? 1.0 + i : -1.0) << 14 + i;
    EXPECT_EQ(GetDouble(scene_, SCENE, 60), c.stereo ? 0.5 : -1.0);
    EXPECT_EQ(GetDouble(scene_, SCENE, 61), c.stereo ? 20.0 : -1.0);
    EXPECT_EQ(GetDouble(scene_, SCENE, 108), c.small ? 2.5 : -1.0);
  }
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(SceneAttributesTest, SceneSettingsDefaultsAndToPrefs) {
  // Attributes 14 to 21 are set to 7 so that the defaults visibly reset them to 0.
  for (int i = 0; i < 8; ++i) SetDouble(scene_, 7.0, SCENE, 14 + i);
  SetDouble(prefs_, 4.0, 42);
  SetDouble(prefs_, 0.75, 491);
  scene_.SuppressUndo();
  axs_.SceneSettingsDefaults();
  scene_.EndUndoSuppress();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetDouble(scene_, SCENE, 14 + i), 0.0);
  // SCENE_BIGVTXSIZ takes preference 42 and attribute 108 takes preference 491, while the stereo
  // pair gets the fixed values 0.2 and 10.0.
  EXPECT_EQ(GetDouble(scene_, SCENE, SCENE_BIGVTXSIZ), 4.0);
  EXPECT_EQ(GetDouble(scene_, SCENE, 108), 0.75);
  EXPECT_EQ(GetDouble(scene_, SCENE, SCENE_INTER_OCULAR), 0.2);
  EXPECT_EQ(GetDouble(scene_, SCENE, SCENE_VERGE_DIST), 10.0);

  // Relative values stay relative (0) in the preferences; zero vertex sizes get fallbacks.
  SetDouble(prefs_, 0.5, 397);  // a relative near clip must not leak into the absolute one
  // A far clip set in the scene must reach preference 35 as 12.
  SetDouble(scene_, 12.0, SCENE, SCENE_PFAR);
  SetDouble(scene_, 0.0, SCENE, SCENE_BIGVTXSIZ);
  SetDouble(scene_, 0.0, SCENE, 108);
  prefs_.SuppressUndo();
  axs_.SceneSettingsToPrefs();
  prefs_.EndUndoSuppress();
  // Preference 34 stays 0 even though the relative near factor is 0.5.
  EXPECT_EQ(GetDouble(prefs_, 34), 0.0);
  EXPECT_EQ(GetDouble(prefs_, 35), 12.0);
  // Zero vertex sizes are written as the fallbacks 5.0 and 1.0, not as zero.
  EXPECT_EQ(GetDouble(prefs_, 42), 5.0);
  EXPECT_EQ(GetDouble(prefs_, 491), 1.0);
  EXPECT_EQ(GetDouble(prefs_, 68), 0.2);
  EXPECT_EQ(GetDouble(prefs_, 69), 10.0);

  // Nonzero vertex sizes pass through unchanged.
  SetDouble(scene_, 3.0, SCENE, SCENE_BIGVTXSIZ);
  SetDouble(scene_, 0.25, SCENE, 108);
  prefs_.SuppressUndo();
  axs_.SceneSettingsToPrefs();
  prefs_.EndUndoSuppress();
  EXPECT_EQ(GetDouble(prefs_, 42), 3.0);
  EXPECT_EQ(GetDouble(prefs_, 491), 0.25);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(SceneAttributesTest, HoldDefaults) {
  scene_.UndoBegin();
  // Run inside an undo group, so that one Undo restores the fixture's zeros for both the mode and
  // the fraction.
  axs_.HoldDefaults();
  scene_.UndoAccept("Hold defaults");
  // The expected default ints for attributes 27 to 32.
  const std::vector<std::pair<int, int>> ints = {{27, 2}, {28, 1}, {29, 1}, {30, 6}, {31, 3},
                                                 {32, 0}};
  for (const auto& [attr, value] : ints) EXPECT_EQ(GetInt(scene_, SCENE, attr), value) << attr;
  EXPECT_EQ(GetDouble(scene_, SCENE, SCENE_HOLD_FRAC), 0.3);
  scene_.Undo(0);
  EXPECT_EQ(GetInt(scene_, SCENE, SCENE_HOLD_MODE), 0);
  EXPECT_EQ(GetDouble(scene_, SCENE, SCENE_HOLD_FRAC), 0.0);
}

// Collects each (object, direction) pair passed to the hook, in call order.
std::vector<std::pair<int, int>> hook_calls;
void RecordHook(SceneStore&, int32_t object, int32_t direction) {
  hook_calls.emplace_back(object, direction);
}

TEST_F(SceneAttributesTest, GeoHDirectionIsReappliedToEveryObjectOnlyWhenItChanges) {
  scene_.SuppressUndo();
  // Three OBJECT rows, 0 to 2, for the hook to visit.
  for (int row = 0; row < 3; ++row) scene_.NewNodeTab(OBJECT, row);
  scene_.EndUndoSuppress();
  hook_calls.clear();
  SetGeoHDirectionHook(RecordHook);

  scene_.UndoBegin();
  axs_.SetGeoHDirection(0);  // already 0
  // An unchanged direction adds no pending undo record and calls no hook.
  EXPECT_EQ(scene_.Pending().Count(), 0);
  EXPECT_TRUE(hook_calls.empty());
  // The change to 1 must call the hook once for each object row, in row order, and store the value
  // at attribute 82.
  axs_.SetGeoHDirection(1);
  scene_.UndoAccept("Direction");
  EXPECT_EQ(GetInt(scene_, SCENE, 82), 1);
  EXPECT_EQ(hook_calls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}}));
  scene_.Undo(0);
  EXPECT_EQ(GetInt(scene_, SCENE, 82), 0);

  // Without a hook the direction is still stored.
  SetGeoHDirectionHook(nullptr);
  scene_.SuppressUndo();
  axs_.SetGeoHDirection(1);
  scene_.EndUndoSuppress();
  EXPECT_EQ(GetInt(scene_, SCENE, 82), 1);
  // The count stays at 3, so no hook ran after it was cleared.
  EXPECT_EQ(hook_calls.size(), 3u);
  EXPECT_TRUE(checks_.Take().empty());
}

}  // namespace
}  // namespace molt
