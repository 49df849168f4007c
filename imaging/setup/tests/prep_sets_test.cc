// Preprocessor presets: storing, applying by groups, and prepset files.
#include <gtest/gtest.h>

#include "imaging/requests/tests/shot_row_fixture.h"
#include "imaging/setup/prep_sets.h"
#include "imaging/shot_runtime.h"
#include "imaging/test_support/temp_folder.h"
#include "scene/store_values.h"

namespace molt {
namespace {

class PrepSetsTest : public ShotRowTest {
 protected:
  // runtimes_ is declared before sets_, so it is constructed before PrepSets receives it; undo is
  // suppressed for the whole test.
  PrepSetsTest() : sets_(store_, runtimes_) { store_.SuppressUndo(); }
  ~PrepSetsTest() override { store_.EndUndoSuppress(); }
  // Returns the first value of shot 0's SHOT_PRECOLOR key at index 0.
  double Sat() {
    GenKey k{};
    store_.Get(DT_GENKEY, &k, sizeof k, SHOT, 0, SHOT_PRECOLOR, 0);
    return k.v[0];
  }
  ShotRuntimeTable runtimes_;
  PrepSets sets_;
  TempFolder folder_;
};

TEST_F(PrepSetsTest, StoreAndApplyByGroups) {
  const int32_t p = sets_.NewPrepSet(0, "grade");
  // A new set affects every group, stored as -1.
  EXPECT_EQ(SafeStoreInt(store_, 0, PREPSET, p, kPrepSetAffects), -1);
  Channel(SHOT_PRECOLOR, {{0, 1.5}});
  store_.SuppressUndo();
  sets_.StorePrepSet(0, p);
  Channel(SHOT_PRECOLOR, {{0, 1.0}});
  // With no groups, applying leaves the value at 1.0; with kPrepColor, the stored 1.5 comes back.
  SetStoreInt(store_, 0, PREPSET, p, kPrepSetAffects);
  sets_.ApplyPrepSet(0, p);
  EXPECT_EQ(Sat(), 1.0);  // no groups: nothing
  SetStoreInt(store_, kPrepColor, PREPSET, p, kPrepSetAffects);
  sets_.ApplyPrepSet(0, p);
  EXPECT_EQ(Sat(), 1.5);
  sets_.SetActivePrepSet(0, p);
  EXPECT_EQ(sets_.ActivePrepSet(0), p);
  EXPECT_EQ(sets_.FindPrepSetByName(0, "grade", -1), p);
  // The third argument excludes that set from the search, and shot 3 has no set of that name.
  EXPECT_EQ(sets_.FindPrepSetByName(0, "grade", p), -1);
  EXPECT_EQ(sets_.FindPrepSetByName(3, "grade", -1), -1);
}

TEST_F(PrepSetsTest, FilesRoundTripAndMerge) {
  std::string empty = folder_.File("empty.prs");
  // With no set to save, nothing is written and the call returns 0.
  EXPECT_EQ(sets_.SavePrepSetFile(0, -2, empty.c_str()), 0);
  const int32_t p = sets_.NewPrepSet(0, "warm");
  Channel(SHOT_PRECOLOR, {{0, 1.25}});
  store_.SuppressUndo();
  sets_.StorePrepSet(0, p);
  std::string file = folder_.File("warm.prs");
  ASSERT_EQ(sets_.SavePrepSetFile(0, -2, file.c_str()), 1);
  sets_.DeletePrepSet(p);
  EXPECT_EQ(sets_.Count(), 0);
  EXPECT_EQ(sets_.LoadPrepSetFile(-1, 7, file.c_str()), 1);  // no shot: nothing made
  EXPECT_EQ(sets_.Count(), 0);
  EXPECT_EQ(sets_.LoadPrepSetFile(0, 7, file.c_str()), 1);
  ASSERT_EQ(sets_.Count(), 1);
  EXPECT_EQ(SafeStoreInt(store_, -1, PREPSET, 0, PREPSET_ACTIVE), 0);
  EXPECT_EQ(SafeStoreInt(store_, -1, PREPSET, 0, kPrepSetSelected), 1);
  // A loaded set is selected but not active, and it takes the kind passed to the load.
  EXPECT_EQ(SafeStoreInt(store_, -1, PREPSET, 0, kPrepSetKind), 7);
  // Loaded again: the same name is refreshed in place, not added.
  EXPECT_EQ(sets_.LoadPrepSetFile(0, 8, file.c_str()), 1);
  EXPECT_EQ(sets_.Count(), 1);
  // A file that does not exist loads as -1.
  EXPECT_EQ(sets_.LoadPrepSetFile(0, 8, folder_.File("none.prs").c_str()), -1);
  EXPECT_EQ(sets_.SavePrepSetFile(0, -1, nullptr), 0);  // the failed load cleared the selection
}

}  // namespace
}  // namespace molt
