// The selection cache across objects and undo, and the operations that carry a selection
// across links: the carry to a new active object, the stereo partner, cross marks and
// cross-linking by name.
#include <gtest/gtest.h>

#include "foundation/listener_hooks.h"
#include "tracking/tests/tracker_fixture.h"

namespace molt {
namespace {

class TrkLinksTest : public TrackerTest {
 protected:
  TrkLinksTest() : right_(StereoCamera()) {}

  void Link(int32_t from, int32_t to, int32_t locks = kAxisLockXYZ) {
    Quiet([&] {
      SetStoreInt(*doc_, to, TRACKER, from, TRACKER_LINK);
      trk().SetAxisLocks(from, locks);
    });
  }
  std::vector<int32_t> Selection() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < trk().SelectedCount(); ++i) out.push_back(trk().SelectedAt(i));
    return out;
  }

  int32_t right_;
};

TEST_F(TrkLinksTest, TheSelectedListIsTheActiveObjectsAndFollowsUndo) {
  const int32_t a = MakeTracker(0), b = MakeTracker(0), r = MakeTracker(right_);
  Operation("Select", [&] { trk().SetSelected(r, 1); });
  EXPECT_EQ(trk().IsSelected(r), 1);
  EXPECT_TRUE(Selection().empty());  // another object's tracker is not listed
  Operation("Select All", [&] {
    trk().SetSelected(a, 1);
    trk().SetSelected(b, 1);
  });
  EXPECT_EQ(Selection(), (std::vector<int32_t>{a, b}));
  doc_->Undo(0);
  EXPECT_TRUE(trk().SelectionStale());
  EXPECT_TRUE(Selection().empty());
  doc_->Redo();
  EXPECT_EQ(trk().SelectedCount(), 2);
  Operation("Invert", [&] { trk().InvertSelection(); });
  EXPECT_TRUE(Selection().empty());
  Operation("Clear", [&] { trk().ClearSelection(); });
  EXPECT_EQ(trk().IsSelected(r), 1);  // only the active object's trackers are cleared

  // Inverting an object without trackers still counts as a change and can be undone.
  Quiet([&] { doc_->objects().NewObject(0); });
  const int32_t empty = RowCount(*doc_, OBJECT) - 1;
  Quiet([&] { SetStoreInt(*doc_, empty, SCENE, SCENE_ACTOBJ); });
  doc_->SyncActiveObject();
  const uint64_t before = SelectionChangeCount();
  Operation("Invert", [&] { trk().InvertSelection(); });
  EXPECT_GT(SelectionChangeCount(), before);
  ASSERT_GT(doc_->Undos().Count(), 0);
  EXPECT_EQ(trk().SelectedCount(), 0);
}

TEST_F(TrkLinksTest, StereoPartnersAndCrossMarksCountOnlyLinksWithLocks) {
  const int32_t left = MakeTracker(0), right = MakeTracker(right_), loose = MakeTracker(right_);
  Link(right, left);
  Link(loose, left, 0);  // a link without any axis lock does not count
  EXPECT_EQ(trk().StereoPartner(left), right);
  EXPECT_EQ(trk().StereoPartner(right), left);
  EXPECT_EQ(trk().StereoPartner(loose), -1);
  Quiet([&] { trk().SetSelected(left, 1); });
  Tab<uint8_t> marks;
  EXPECT_EQ(trk().MarkCrossTrackers(&marks), 1);
  EXPECT_EQ(marks[right], 1);
  EXPECT_EQ(marks[loose], 0);
  Tab<int32_t> seen;
  trk().SelectionOnObject(right_, &seen);
  ASSERT_EQ(seen.Count(), 1);
  EXPECT_EQ(seen[0], right);

  // Carrying the selection over when the right camera becomes active.
  Tab<int32_t> saved;
  trk().SelectList(&saved, 0);
  Quiet([&] { SetStoreInt(*doc_, right_, SCENE, SCENE_ACTOBJ); });
  doc_->SyncActiveObject();
  Quiet([&] { trk().SelectList(&saved, 1); });
  EXPECT_EQ(Selection(), (std::vector<int32_t>{right}));
  EXPECT_EQ(trk().IsSelected(left), 0);
}

TEST_F(TrkLinksTest, CrossLinkingByNameIgnoresTheFirstCharacter) {
  const int32_t l7 = MakeTracker(0), one = MakeTracker(0), r7 = MakeTracker(right_),
                other = MakeTracker(right_);
  const std::string long_name = "L" + std::string(300, 'q');
  const int32_t l_long = MakeTracker(0), r_long = MakeTracker(right_);
  Quiet([&] {
    trk().SetName(l7, "LTracker7");
    trk().SetName(r7, "RTracker7");
    trk().SetName(one, "A");
    trk().SetName(other, "B");
    trk().SetName(l_long, long_name.c_str());
    trk().SetName(r_long, ("R" + long_name.substr(1)).c_str());
    for (int32_t t : {l7, one, l_long}) trk().SetSelected(t, 1);
  });
  int32_t unmatched = 0;
  Quiet([&] { unmatched = trk().CrosslinkByName(); });
  EXPECT_EQ(unmatched, 1);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, l7, TRACKER_LINK), r7);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, l7, TRACKER_AXLOCK) & kAxisLockMask, kAxisLockXYZ);
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, l_long, TRACKER_LINK), r_long);  // any length of name
  EXPECT_EQ(GetStoreInt(*doc_, TRACKER, one, TRACKER_LINK), -1);  // "A" does not match "B"
  EXPECT_EQ(Selection(), (std::vector<int32_t>{one}));
}

}  // namespace
}  // namespace molt
