// Scenes of older releases, built by cutting a current scene's tables back to the slot counts
// those releases wrote, load with every missing attribute filled in.
#include <gtest/gtest.h>

#include <cstring>

#include "graph/key_channels.h"
#include "scene/files/scene_load.h"
#include "scene/files/scene_release.h"
#include "scene/files/tests/files_fixture.h"
#include "scene/scene_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "tracking/tracker_attrs.h"

namespace molt {
namespace {

// Each test starts from two trackers on object 0 and two splines, added in one undo step. After
// that, undo is suppressed so the table cuts leave no undo history.
class UpgradeTest : public FilesTest {
 protected:
  UpgradeTest() {
    doc_->UndoBegin();
    doc_->trackers().NewTracker(0);
    doc_->trackers().NewTracker(0);
    doc_->roto().NewSpline(0, 0);
    doc_->roto().NewSpline(0, 0);
    doc_->UndoAccept("fill");
    // The slot count of a current tracker, which every upgraded tracker must reach again.
    tracker_slots_ = doc_->GetCount(TRACKER, 0);
    doc_->SuppressUndo();
  }
  // Cuts a table back to `slots` slots.
  void Cut(int slots, int a0, int a1 = -1, int a2 = -1) {
    // With a1 below 0 the table is a whole row of kind a0; otherwise the path a0, a1, a2 names a
    // deeper table.
    const int32_t n = a1 < 0 ? doc_->GetCount(a0) : doc_->GetCount(a0, a1, a2);
    // Tables already at or below `slots` are left alone.
    if (n <= slots) return;
    // Deletes the trailing n - slots entries starting at index `slots`; for example, 40 slots cut
    // to 13 removes 27 entries from index 13.
    if (a1 < 0)
      doc_->Delete(n - slots, a0, slots);
    else if (a2 < 0)
      doc_->Delete(n - slots, a0, a1, slots);
    else
      doc_->Delete(n - slots, a0, a1, a2, slots);
  }
  // Writes the cut tree and loads it into `loaded`.
  void Load() {
    // Suppression ends and the change count is cleared before writing, so the file is written from
    // a settled document.
    doc_->EndUndoSuppress();
    doc_->SetChanges(0);
    const std::string path = InFolder("old.mtz");
    ASSERT_EQ(doc_->WriteFile(path.c_str()), 1);
    Messages();
    // The file is loaded into the separate document loaded_, which the tests then compare with
    // doc_.
    ASSERT_EQ(LoadScene(loaded_, path.c_str(), 0), kLoaded);
  }
  GenKey Key(int a0, int a1, int a2, int a3) {
    // The key starts zeroed before the read fills it.
    GenKey key{};
    loaded_.Get(DT_GENKEY, &key, sizeof(key), a0, a1, a2, a3);
    return key;
  }

  SceneDocument loaded_{1};
  int32_t tracker_slots_ = 0;
};

// An uncut scene reports nothing and keeps the same tracker and scene slot counts.
TEST_F(UpgradeTest, CurrentSceneLoadsUnchanged) {
  Load();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(loaded_.GetCount(TRACKER, 0), doc_->GetCount(TRACKER, 0));
  EXPECT_EQ(loaded_.GetCount(SCENE), doc_->GetCount(SCENE));
}

TEST_F(UpgradeTest, SceneOfThirteenSlotsIsTakenAsRelease2004) {
  // A scene table cut to 13 slots is read as that older release. After the load, the version is
  // the current release and the table holds at least 110 slots, with later attributes given their
  // defaults.
  Cut(13, SCENE);
  Load();
  EXPECT_DOUBLE_EQ(SafeStoreDouble(loaded_, 0, SCENE, SCENE_VERSION), kSceneRelease);
  EXPECT_GE(loaded_.GetCount(SCENE), 110);
  EXPECT_EQ(SafeStoreInt(loaded_, 0, SCENE, SCENE_HOLD_MODE), 2);
  EXPECT_DOUBLE_EQ(SafeStoreDouble(loaded_, 0, SCENE, SCENE_HOLD_FRAC), 0.3);
  EXPECT_EQ(loaded_.GetSafeType(SCENE, SCENE_KEYSEL), DT_NOD);
  EXPECT_EQ(loaded_.GetSafeType(SCENE, kSceneUidAttr), DT_LONGID);
  StringBuf view;
  GetStoreText(loaded_, &view, SCENE, SCENE_LIVEVIEW);
  EXPECT_FALSE(view.Empty());
  // The completion message names the file's release code; it goes to a box or to the log.
  // No shot's earlier size is known, so the image coordinates stay as they are.
  for (const auto& m : Messages())
    EXPECT_TRUE(
        m.rfind("File version updated from Moltrave 400 to 2304, please re-save.", 0) == 0 ||
        m.rfind("There are 1 of 1 shots where the shot's prior resolution cannot be", 0) == 0)
        << m;
  // The load leaves loaded_ with no undo steps and no open undo suppression.
  EXPECT_EQ(loaded_.Undos().Count(), 0);
  EXPECT_EQ(loaded_.SuppressCount(), 0);
}

TEST_F(UpgradeTest, TrackersGetEveryLaterAttribute) {
  // Tracker 0 as release 1 of the weight channel wrote it: a plain double, negative for a
  // zero-weighted tracker; tracker 1 from before the weight existed.
  Cut(36, TRACKER, 0);
  doc_->PutNode(nullptr, TRACKER, 0, TRACKER_WEIGHT);
  SetStoreDouble(*doc_, -0.5, TRACKER, 0, TRACKER_WEIGHT);
  // Tracker 1 is cut to 29 slots, which leaves it without a weight.
  Cut(29, TRACKER, 1);
  Load();
  // The negative weight turns into the zero-weight flag plus a key list holding its magnitude,
  // 0.5.
  EXPECT_EQ(SafeStoreInt(loaded_, -1, TRACKER, 0, TRACKER_ISZWT), 1);
  ASSERT_EQ(loaded_.GetSafeType(TRACKER, 0, TRACKER_WEIGHT), DT_LIS);
  EXPECT_DOUBLE_EQ(Key(TRACKER, 0, TRACKER_WEIGHT, 0).v[0], 0.5);
  // A tracker that had no weight gets the flag 0 and a weight key of 1.0.
  EXPECT_EQ(SafeStoreInt(loaded_, -1, TRACKER, 1, TRACKER_ISZWT), 0);
  EXPECT_DOUBLE_EQ(Key(TRACKER, 1, TRACKER_WEIGHT, 0).v[0], 1.0);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(loaded_.GetCount(TRACKER, t), tracker_slots_) << "tracker " << t;
    EXPECT_EQ(SafeStoreInt(loaded_, 0, TRACKER, t, TRACKER_COLOR), 0x818283);
    EXPECT_EQ(loaded_.GetSafeType(TRACKER, t, TRACKER_PLNCORNER0), DT_LIS);  // planar defaults
    // The two reads fall back to different defaults (0 and 1), so the check fails if both ids are
    // missing instead of passing on equal defaults.
    EXPECT_EQ(SafeStoreId(loaded_, 0, TRACKER, t, TRACKER_OWNID),
              SafeStoreId(loaded_, 1, TRACKER, t, TRACKER_RUID));
    EXPECT_EQ(loaded_.GetSafeType(TRACKER, t, TRACKER_HANDANIM), DT_LIS);
    EXPECT_EQ(loaded_.GetSafeType(TRACKER, t, TRACKER_NNSPOTRED), DT_DBL);
  }
  // The tracker cache is rebuilt for the loaded trackers.
  EXPECT_EQ(loaded_.trackers().CacheCount(), 2);
}

TEST_F(UpgradeTest, ShotFrameCountAndSplineNames) {
  // The shot is cut to 68 slots and given interlace 1 with end frame 99; the expected frame count
  // of 50 is half of the 100 frames from 0 to 99.
  Cut(68, SHOT, 0);
  SetStoreInt(*doc_, 1, SHOT, 0, SHOT_INTLC);
  SetStoreInt(*doc_, 99, SHOT, 0, SHOT_END);
  // Spline 1 cut to 5 slots has no name on load and is named Spline2, counting from its row 1.
  Cut(5, SPLINE, 1);
  Load();
  EXPECT_EQ(SafeStoreInt(loaded_, 0, SHOT, 0, SHOT_FRAMECNT), 50);
  EXPECT_GE(loaded_.GetCount(SHOT, 0), 288);
  EXPECT_EQ(loaded_.GetSafeType(SHOT, 0, kShotUidAttr), DT_LONGID);
  StringBuf name;
  GetStoreText(loaded_, &name, SPLINE, 1, SPLINE_NAME);
  EXPECT_STREQ(name.Text(), "Spline2");
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

TEST_F(UpgradeTest, ImageCoordinatesOfOlderScenesTakeTheNewPixelScale) {
  // The expected coordinates below scale u by 1919/1920 and v by 1079/1080, built from these two
  // shot values.
  SetStoreInt(*doc_, 1920, SHOT, 0, 139);
  SetStoreInt(*doc_, 1080, SHOT, 0, 140);
  const int32_t key[3] = {0, 0, 0};
  // Entry 0 is written with zeros; entry 1 is created the same way and then overwritten with frame
  // 1 followed by the two uv floats packed into the last 8 bytes.
  doc_->Set(DT_TRACKERKEY, key, 12, TRACKER, 0, TRACKER_KEY, 0);
  const float uv[2] = {0.5f, -0.25f};
  doc_->Set(DT_TRACKERKEY, key, 12, TRACKER, 0, TRACKER_KEY, 1);
  int32_t raw[3] = {1, 0, 0};
  std::memcpy(&raw[1], uv, 8);
  doc_->Set(DT_TRACKERKEY, raw, 12, TRACKER, 0, TRACKER_KEY, 1);
  // A version older than the current release makes the load rescale the stored image coordinates.
  SetStoreDouble(*doc_, 2022.12, SCENE, SCENE_VERSION);
  Load();
  loaded_.Get(DT_TRACKERKEY, raw, 12, TRACKER, 0, TRACKER_KEY, 1);
  float out[2];
  std::memcpy(out, &raw[1], 8);
  // 0.5 scaled by 1919/1920 and -0.25 scaled by 1079/1080, rounded to float as the key stores
  // them.
  EXPECT_FLOAT_EQ(out[0], static_cast<float>(0.5 * 1919 / 1920));
  EXPECT_FLOAT_EQ(out[1], static_cast<float>(-0.25 * 1079 / 1080));
  EXPECT_DOUBLE_EQ(SafeStoreDouble(loaded_, 0, SCENE, SCENE_VERSION), kSceneRelease);
}

}  // namespace
}  // namespace molt

namespace molt {
namespace {

TEST_F(UpgradeTest, EccentricityKeysAndBlipParametersOfOlderReleases) {
  // The scene claims an older release, and the shot gets a two-key eccentricity list: value -4 at
  // frame 0 and value 1 at frame 5.
  SetStoreDouble(*doc_, 2019.03, SCENE, SCENE_VERSION);
  NewStoreList(*doc_, DT_GENKEY, ChannelDefault(1), SHOT, 0, kShotEccentricityAttr);
  const GenKey keys[] = {{{-4.0, 0, 0}, 0, 1}, {{1.0, 0, 0}, 5, 1}};
  for (int i = 0; i < 2; ++i)
    doc_->Set(DT_GENKEY, &keys[i], sizeof(GenKey), SHOT, 0, kShotEccentricityAttr, i);
  // The blip parameter table is cut to 9 entries; after loading it is back to 21, with defaults
  // such as 0.002 and 7 at entry 10.
  Cut(9, SHOT, 0, SHOT_BLIPAR);
  Load();
  // The first key comes back as 2.0 and the second keeps its 1.0.
  EXPECT_DOUBLE_EQ(Key(SHOT, 0, kShotEccentricityAttr, 0).v[0], 2.0);
  EXPECT_DOUBLE_EQ(Key(SHOT, 0, kShotEccentricityAttr, 1).v[0], 1.0);
  EXPECT_EQ(loaded_.GetCount(SHOT, 0, SHOT_BLIPAR), 21);
  EXPECT_DOUBLE_EQ(SafeStoreDouble(loaded_, 0, SHOT, 0, SHOT_BLIPAR, SHOT_BLIPAR_SMLDENS), 0.002);
  EXPECT_EQ(SafeStoreInt(loaded_, 0, SHOT, 0, SHOT_BLIPAR, 10), 7);
}

}  // namespace
}  // namespace molt
