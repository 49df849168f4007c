/*
 * Tests the store's undo machinery: holds opened by UndoBegin and accepted as named units, Undo
 * and Redo moving units between the two lists, continuation, dialog groups, sub-marks, selection
 * changes and their report to listener hooks, trimming by count and memory, whole-tree Mondo
 * units, the suppress counter, and checks reported on misuse. UndoTest adds helpers that make
 * one-unit changes to tracker 1's int, which the fixture set to 43. SizedRecord supplies records
 * of a chosen size that change nothing. Like LiveScratch, it counts live instances in live_, so
 * tests can see exactly when the store frees records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/listener_hooks.h"
#include "foundation/main_window_handle.h"
#include "scene/mondo.h"
#include "scene/scene_store.h"
#include "scene/tests/store_fixture.h"

namespace molt {
namespace {

using Names = std::vector<std::string>;
using Checks = std::vector<std::string>;
// One mebibyte, 2^20 bytes, used to build unit sizes for the memory trimming cases.
constexpr int64_t kMB = int64_t{1} << 20;

// A record of a given size that changes nothing; counts the live ones.
class SizedRecord : public IUndo {
 public:
  // live must outlive the record; the fixture's live_ is declared before the store for this.
  SizedRecord(int64_t size, int* live) : size_(size), live_(live) { ++*live_; }
  ~SizedRecord() override { --*live_; }
  void Undo() override {}
  void Redo() override {}
  void Name(StringBuf* out) const override { out->AssignText("Sized"); }
  // The size reported here is what memory trimming adds up.
  int64_t MemSize() const override { return size_; }

 private:
  int64_t size_;
  int* live_;
};

class UndoTest : public StoreTest {
 protected:
  // One accepted unit that sets tracker 1's int to `v`.
  void SetUnit(const char* name, int v) {
    store_.UndoBegin();
    SetInt(v, TRACKER, 1, 0);
    store_.UndoAccept(name);
  }
  void SizedUnit(const char* name, int64_t size) {
    store_.UndoBegin();
    // The store takes ownership of the record through its open hold.
    store_.UndoPut(new SizedRecord(size, &live_));
    store_.UndoAccept(name);
  }
  Names UnitNames(const UndoList& list) const {
    Names names;
    for (const IUndo* unit : list.records()) {
      StringBuf name;
      unit->Name(&name);
      names.push_back(name.Text());
    }
    return names;
  }
  int Value() { return GetInt(TRACKER, 1, 0); }
};

TEST_F(UndoTest, AcceptWithNothingPendingChangesNothing) {
  SetUnit("One", 1);
  store_.Undo(0);
  // After the Undo, the redo list holds "One". The empty accept must leave it and both counters
  // untouched.
  const int changes = store_.Changes(), generation = store_.Generation();
  store_.UndoBegin();
  EXPECT_TRUE(store_.IsHolding());
  store_.UndoAccept("Nothing");
  EXPECT_FALSE(store_.IsHolding());
  EXPECT_EQ(store_.Undos().Count(), 0);
  EXPECT_EQ(store_.Redos().Count(), 1);
  EXPECT_EQ(store_.Changes(), changes);
  EXPECT_EQ(store_.Generation(), generation);
}

TEST_F(UndoTest, UndoAndRedoMoveUnitsBetweenTheLists) {
  SetUnit("One", 1);
  SetUnit("Two", 2);
  EXPECT_EQ(store_.Changes(), 2);
  // Each accepted unit raises both Changes and Generation by one.
  EXPECT_EQ(store_.Generation(), 2);
  store_.Undo(0);
  store_.Undo(0);
  EXPECT_EQ(Value(), 43);
  EXPECT_EQ(UnitNames(store_.Redos()), (Names{"One", "Two"}));
  store_.Undo(0);  // nothing left: no change
  // The two undos raised Changes from 2 to 4, and the empty third undo did not.
  EXPECT_EQ(store_.Changes(), 4);
  store_.Redo();
  EXPECT_EQ(Value(), 1);
  EXPECT_EQ(store_.Changes(), 5);
  store_.Undo(1);  // a tool retracting its own step
  // Undo(1) lowers Changes instead of raising it, from 5 back to 4. Generation still counts the
  // step: 2 units, 2 undos, 1 redo and 1 retraction make 6.
  EXPECT_EQ(store_.Changes(), 4);
  EXPECT_EQ(store_.Generation(), 6);
  SetUnit("Three", 3);  // a new unit drops the redo list
  EXPECT_EQ(store_.Redos().Count(), 0);
  EXPECT_EQ(UnitNames(store_.Undos()), Names{"Three"});
}

TEST_F(UndoTest, ContinuationFoldsRepeatedOperationsIntoOneUnit) {
  for (int pass = 1; pass <= 2; ++pass) {
    // A continuation with the same name as the newest unit folds into it. Only one unit is made,
    // and Changes rises once.
    store_.UndoContinue("Run Trackers");
    SetInt(pass, TRACKER, 1, 0);
    store_.UndoAccept("Run Trackers");
  }
  EXPECT_EQ(store_.Undos().Count(), 1);
  EXPECT_EQ(store_.Changes(), 1);
  store_.Undo(0);
  EXPECT_EQ(Value(), 43);  // both passes taken back
  store_.Redo();
  EXPECT_EQ(Value(), 2);

  SetUnit("Other", 5);
  store_.UndoContinue("Run Trackers");
  SetInt(6, TRACKER, 1, 0);
  store_.UndoAccept("Run Trackers");
  // The newest unit was "Other", so the second continuation starts a fresh unit.
  EXPECT_EQ(UnitNames(store_.Undos()), (Names{"Run Trackers", "Other", "Run Trackers"}));
}

TEST_F(UndoTest, ContinuationDoesNotReachIntoTheUnitBeforeADialog) {
  SetUnit("Run Trackers", 1);
  store_.DialogUndoBegin();
  // The dialog's start marks a boundary, so this continuation makes a new unit instead of folding
  // into the one before.
  store_.UndoContinue("Run Trackers");
  SetInt(2, TRACKER, 1, 0);
  store_.UndoAccept("Run Trackers");
  EXPECT_EQ(store_.Undos().Count(), 2);
  // Cancel undoes and drops only the units made after the dialog's start, leaving tracker 1 at 1.
  store_.DialogUndoCancel();
  EXPECT_EQ(Value(), 1);
  EXPECT_EQ(store_.Undos().Count(), 1);
}

TEST_F(UndoTest, DialogGroupOkCancelAndSuppressedCaller) {
  SetUnit("Before", 1);
  store_.Undo(0);
  store_.Redo();
  store_.Undo(0);  // a redo list exists when the dialog opens
  store_.DialogUndoBegin();
  // Opening a dialog group drops the redo list.
  EXPECT_EQ(store_.Redos().Count(), 0);
  SetUnit("Step 1", 2);
  SetUnit("Step 2", 3);
  // Accept folds every unit made since the dialog's start into one unit with the given name and
  // closes the group.
  store_.DialogUndoAccept("Dialog");
  EXPECT_EQ(UnitNames(store_.Undos()), Names{"Dialog"});
  EXPECT_EQ(store_.DialogStart(), -1);
  store_.Undo(0);
  EXPECT_EQ(Value(), 43);
  store_.Redo();
  EXPECT_EQ(Value(), 3);

  const int changes = store_.Changes(), generation = store_.Generation();
  store_.DialogUndoBegin();
  SetUnit("Step", 4);
  store_.DialogUndoCancel();
  EXPECT_EQ(Value(), 3);
  EXPECT_EQ(store_.Undos().Count(), 1);
  EXPECT_EQ(store_.Changes(), changes + 1);  // cancelling does not lower it
  // The cancel's undo counts toward Generation, while Changes keeps the raise from the cancelled
  // step.
  EXPECT_GT(store_.Generation(), generation + 1);

  // A caller that suppressed undo gets recorded changes inside the dialog, but no unit.
  store_.SuppressUndo();
  store_.DialogUndoBegin();
  // Inside the dialog the suppression is lifted so that its changes are recorded; accept restores
  // the count to 1.
  EXPECT_EQ(store_.SuppressCount(), 0);
  SetUnit("Step", 5);
  store_.DialogUndoAccept("Dialog");
  EXPECT_EQ(store_.SuppressCount(), 1);
  store_.EndUndoSuppress();
  EXPECT_EQ(Value(), 5);
  // Because the caller had suppressed undo, the dialog's unit is not kept and only the earlier
  // unit remains.
  EXPECT_EQ(store_.Undos().Count(), 1);
  EXPECT_EQ(live_, 0);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(UndoTest, NestedDialogGroups) {
  store_.DialogUndoBegin();
  SetUnit("Outer step", 1);
  store_.DialogUndoBegin();
  SetUnit("Inner step", 2);
  store_.Undo(0);
  // The second Undo finds no unit after the inner group's start and does nothing.
  store_.Undo(0);  // stops at the inner group's start
  EXPECT_EQ(Value(), 1);
  store_.Redo();
  store_.DialogUndoAccept("Inner");
  // After the inner group closes, the open start is the outer group's, at index 0.
  EXPECT_EQ(store_.DialogStart(), 0);
  EXPECT_EQ(UnitNames(store_.Undos()), (Names{"Outer step", "Inner"}));
  store_.DialogUndoBegin();
  SetUnit("Cancelled", 3);
  store_.DialogUndoCancel();
  EXPECT_EQ(Value(), 2);
  // The outer accept folds "Outer step" and "Inner" into one unit, so a single Undo goes back to
  // 43.
  store_.DialogUndoAccept("Outer");
  EXPECT_EQ(UnitNames(store_.Undos()), Names{"Outer"});
  EXPECT_EQ(store_.DialogDepth(), 0);
  store_.Undo(0);
  EXPECT_EQ(Value(), 43);
}

TEST_F(UndoTest, SubTransactionsRollBackToTheMark) {
  store_.UndoBegin();
  SetInt(1, TRACKER, 1, 0);
  store_.SubUndoMark();
  SetInt(2, TRACKER, 1, 0);
  SetInt(3, TRACKER, 0, 0);
  // The records made after the mark are undone and dropped, including the change to tracker 0.
  EXPECT_EQ(store_.SubUndoCancel(), 1);
  EXPECT_EQ(Value(), 1);
  EXPECT_EQ(GetInt(TRACKER, 0, 0), 42);
  SetInt(4, TRACKER, 1, 0);
  // A second cancel rolls back to the same mark again.
  EXPECT_EQ(store_.SubUndoCancel(), 1);  // the mark stays until the hold ends
  EXPECT_EQ(Value(), 1);
  store_.UndoAccept("Sub");
  EXPECT_EQ(store_.SubStart(), -1);
  store_.Undo(0);
  EXPECT_EQ(Value(), 43);
}

TEST_F(UndoTest, ConsecutiveSelectionChangesBecomeOneStep) {
  for (int v = 1; v <= 3; ++v) {
    store_.UndoBegin();
    SetInt(v, TRACKER, 1, 0);
    store_.AcceptSelectionChange();
  }
  EXPECT_EQ(UnitNames(store_.Undos()), Names{"Change selection"});
  // Each AcceptSelectionChange after the first merges into the newest "Change selection" unit.
  // Generation still rises on every accept, reaching 3.
  EXPECT_EQ(store_.Changes(), 1);  // raised only while there were fewer than two units
  EXPECT_EQ(store_.Generation(), 3);
  store_.Undo(0);
  EXPECT_EQ(Value(), 43);
  store_.Redo();
  EXPECT_EQ(Value(), 3);

  SetUnit("Edit", 4);
  store_.UndoBegin();
  // An empty hold accepted as a selection change makes no unit, so the next one could merge with
  // "Change selection" only if that were newest. Here "Edit" is newest, so a new unit appears.
  store_.AcceptSelectionChange();  // nothing pending: no unit
  store_.UndoBegin();
  SetInt(5, TRACKER, 1, 0);
  store_.AcceptSelectionChange();
  EXPECT_EQ(UnitNames(store_.Undos()), (Names{"Change selection", "Edit", "Change selection"}));

  // A selection change inside a dialog stays apart from one before it, so that Cancel takes
  // it back.
  store_.DialogUndoBegin();
  store_.UndoBegin();
  SetInt(6, TRACKER, 1, 0);
  store_.AcceptSelectionChange();
  // Inside the dialog the new selection unit is kept apart, giving 4 units; Cancel then restores
  // 5.
  EXPECT_EQ(store_.Undos().Count(), 4);
  store_.DialogUndoCancel();
  EXPECT_EQ(Value(), 5);
}

// Each report received through the installed hook, stored as connection, control, id, window and
// phase.
std::vector<std::vector<int64_t>> snoops;

// Pointers are stored as integers so a whole report can be compared as one vector.
void RecordSnoop(void* connection, void* control, int32_t id, void* window, int32_t phase) {
  snoops.push_back({reinterpret_cast<int64_t>(connection), reinterpret_cast<int64_t>(control), id,
                    reinterpret_cast<int64_t>(window), phase});
}
// Gives the count that ListenerSnoopCount returns once hooks are installed.
int32_t TwoSnoopers() { return 2; }

TEST_F(UndoTest, SelectionChangesAreReportedToTheListener) {
  snoops.clear();
  EXPECT_EQ(ListenerSnoopCount(), 0);
  ReportSelectionChange();  // nothing installed: nothing happens
  InstallListenerHooks(RecordSnoop, TwoSnoopers);
  int window = 0;
  SetMainWindowHandle(&window);
  EXPECT_EQ(ListenerSnoopCount(), 2);

  SetUnit("No selection", 1);
  // With no raised selection count, accepting a unit reports nothing.
  EXPECT_TRUE(snoops.empty());
  RaiseSelectionChangeCount();
  SetUnit("Selected", 2);
  ASSERT_EQ(snoops.size(), 1u);
  // One report per accept after a raise: null connection and control, id 0, the main window
  // handle, and phase 10.
  EXPECT_EQ(snoops[0], (std::vector<int64_t>{0, 0, 0, reinterpret_cast<int64_t>(&window), 10}));
  store_.UndoBegin();
  store_.UndoAccept("Empty");
  EXPECT_EQ(snoops.size(), 1u);  // reported once only

  RaiseSelectionChangeCount();
  store_.UndoBegin();
  SetInt(3, TRACKER, 1, 0);
  store_.UndoCancel();  // noted as reported, without a report
  SetUnit("After", 4);
  EXPECT_EQ(snoops.size(), 1u);

  RaiseSelectionChangeCount();
  store_.UndoBegin();
  SetInt(5, TRACKER, 1, 0);
  store_.AcceptSelectionChange();
  EXPECT_EQ(snoops.size(), 2u);

  // Hooks and the window handle are global, so they are reset before the test ends.
  InstallListenerHooks(nullptr, nullptr);
  SetMainWindowHandle(nullptr);
}

TEST_F(UndoTest, TrimmingByCount) {
  // Loose limits let all 300 units pile up without trimming.
  store_.SetUndoLimits({1000, 12, 100000, 5});
  for (int i = 0; i < 300; ++i) SizedUnit(std::to_string(i).c_str(), 100);
  EXPECT_EQ(store_.Undos().Count(), 300);
  store_.SetUndoLimits(UndoLimits());
  SizedUnit("300", 100);
  // Under the default limits the next accept trims to 200 units: 301 existed, so units "0" to
  // "100" go.
  ASSERT_EQ(store_.Undos().Count(), 200);
  EXPECT_EQ(UnitNames(store_.Undos()).front(), "101");
  // Dropped units free their records at once, leaving 200 live.
  EXPECT_EQ(live_, 200);
}

TEST_F(UndoTest, TrimmingByMemory) {
  struct Case {
    std::vector<int64_t> sizes;  // oldest first
    int remaining;
  };
  const std::vector<Case> cases = {
      // The newest 4 exceed 100 MB and the 5th alone reaches the 5 MB overage: the 5th and
      // older go, but 12 units always remain.
      {std::vector<int64_t>(20, 30 * kMB), 12},
      {std::vector<int64_t>(20, kMB), 20},
      // Small units past the memory limit survive while together under the overage.
      {[] {
         std::vector<int64_t> s(30, kMB / 10);
         s.insert(s.end(), 4, 30 * kMB);
         return s;
       }(),
       34},
      // A large unit past the limit goes at once, with everything older.
      {{kMB, kMB, 6 * kMB, 30 * kMB, 30 * kMB, 30 * kMB, 30 * kMB, kMB, kMB, kMB, kMB, kMB, kMB,
        kMB, kMB, kMB, kMB},
       14},
  };
  // UndoFlush empties the lists between cases. Each case is built under loose limits, then trimmed
  // once under the defaults.
  for (const Case& c : cases) {
    store_.UndoFlush();
    store_.SetUndoLimits({1000, 12, 100000, 5});
    for (int64_t size : c.sizes) SizedUnit("unit", size);
    store_.SetUndoLimits(UndoLimits());
    store_.UndoTrim();
    EXPECT_EQ(store_.Undos().Count(), c.remaining) << c.sizes.size() << " units";
    // Every dropped unit's record is freed, so the live count equals the units kept.
    EXPECT_EQ(live_, c.remaining);
  }

  // Nothing is trimmed while a dialog group is open.
  store_.UndoFlush();
  store_.DialogUndoBegin();
  for (int i = 0; i < 20; ++i) SizedUnit("unit", 30 * kMB);
  store_.UndoTrim();
  EXPECT_EQ(store_.Undos().Count(), 20);
  store_.DialogUndoAccept("Dialog");
  EXPECT_EQ(store_.Undos().Count(), 1);
  // The single dialog unit can be dropped once; with nothing left, the next call returns false.
  EXPECT_TRUE(store_.DropOldestUndoUnit());
  EXPECT_FALSE(store_.DropOldestUndoUnit());
  EXPECT_EQ(live_, 0);
}

TEST_F(UndoTest, MondoKeepsTheWholeTreeAsOneUnit) {
  SetUnit("Before", 1);
  NodeTab* before = store_.Root();
  store_.AttachScratch(new LiveScratch(&live_), TRACKER, 0);
  store_.MondoBegin();
  // MondoBegin puts a clone of the tree in as the root and opens a whole-tree hold.
  EXPECT_EQ(store_.Holding(), SceneStore::kMondoHold);
  EXPECT_NE(store_.Root(), before);
  EXPECT_EQ(live_, 2);  // the scratch record was copied with the tree
  for (int i = 0; i < 50; ++i) SetInt(i, TRACKER, 1, 0);
  store_.Delete(1, TRACKER, 0);
  // Any number of changes inside a whole-tree hold leave a single pending record.
  EXPECT_EQ(store_.Pending().Count(), 1);
  // Deleting row 0 of the clone frees the clone's scratch copy at once. The original tree's copy
  // lives on.
  EXPECT_EQ(live_, 1);  // the deleted row of the clone went at once
  store_.MondoAccept("Big change");
  EXPECT_EQ(store_.SuppressCount(), 0);
  EXPECT_EQ(store_.Changes(), 2);
  EXPECT_EQ(UnitNames(store_.Undos()), (Names{"Before", "Big change"}));
  const auto& unit = static_cast<const AcceptUnit&>(*store_.Undos().At(1));
  StringBuf name;
  unit.records().At(0)->Name(&name);
  EXPECT_EQ(name, "Mondo change");
  // The Mondo record's size is 32 plus the size of the tree it keeps.
  EXPECT_EQ(unit.MemSize(), 32 + int64_t{before->MemSize()});

  store_.Undo(0);
  EXPECT_EQ(store_.Root(), before);
  EXPECT_EQ(store_.GetCount(TRACKER), 2);
  store_.Undo(0);  // records made before the whole-tree change still work
  EXPECT_EQ(Value(), 43);
  store_.Redo();
  store_.Redo();
  EXPECT_EQ(store_.GetCount(TRACKER), 1);
  // After row 0 was deleted, tracker 1's row sits at row 0, holding the last value written, 49.
  EXPECT_EQ(GetInt(TRACKER, 0, 0), 49);
  store_.UndoFlush();
  // Flushing frees the kept tree and its scratch record.
  EXPECT_EQ(live_, 0);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(UndoTest, NoUndoCounterDeletesRecordsAtOnce) {
  store_.SuppressUndo();
  store_.SuppressUndo();
  // Under suppression a record handed to UndoPut is deleted at once. The second EndUndoSuppress
  // ends the nesting of two.
  store_.UndoPut(new SizedRecord(10, &live_));
  SetInt(8, TRACKER, 1, 0);
  store_.EndUndoSuppress();
  store_.UndoPut(new SizedRecord(10, &live_));
  store_.EndUndoSuppress();
  EXPECT_EQ(live_, 0);
  EXPECT_EQ(Value(), 8);
  EXPECT_EQ(store_.Pending().Count(), 0);
  EXPECT_EQ(store_.Changes(), 0);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(UndoTest, MisuseIsReportedWithTheUndoSource) {
  // With no hold open, the record is deleted at once and a check is reported.
  store_.UndoPut(new SizedRecord(10, &live_));  // no hold: the change cannot be undone
  EXPECT_EQ(live_, 0);
  store_.UndoAccept("None");
  store_.UndoCancel();
  store_.SubUndoMark();
  store_.SubUndoCancel();
  store_.MondoAccept("None");
  store_.DialogUndoAccept("None");
  store_.DialogUndoCancel();
  EXPECT_EQ(checks_.Take(),
            (Checks{"holding|undo", "holding|undo", "holding|undo", "holding|undo",
                    "substart >= 0|undo", "holding == 2|undo", "!holding && dlgstart >= 0|undo",
                    "!holding && dlgstart >= 0 && duc >= 0|undo"}));

  store_.UndoBegin();
  store_.UndoBegin();
  store_.UndoContinue("x");
  store_.MondoBegin();
  store_.DialogUndoBegin();
  // MondoBegin and the second UndoBegin are refused while a hold is open, so the first hold stays
  // a plain kHold.
  EXPECT_EQ(store_.Holding(), SceneStore::kHold);  // the open hold goes on
  SetInt(1, TRACKER, 1, 0);
  // UndoFlush with records pending reports a check.
  store_.UndoFlush();
  EXPECT_EQ(checks_.Take(),
            (Checks{"!holding|undo", "!holding|undo", "!holding|undo", "!holding|undo",
                    "!holding|undo", "pending.Count() == 0|undo"}));
  store_.UndoCancel();
  EXPECT_EQ(Value(), 43);

  store_.UndoBegin();
  SetInt(2, TRACKER, 1, 0);
  // Clear drops the tree and, with it, the hold's pending records. Accepting afterwards makes no
  // unit.
  store_.Clear();  // the hold's records go with the tree
  EXPECT_EQ(store_.Pending().Count(), 0);
  EXPECT_EQ(checks_.Take(), (Checks{"!holding|undo", "pending.Count() == 0|undo"}));
  store_.UndoAccept("Nothing left");
  EXPECT_EQ(store_.Undos().Count(), 0);
}

// Drives a Mondo record directly to check that it refuses to undo or redo twice in a row.
TEST(MondoTest, ChecksItsState) {
  CheckCapture checks;
  SceneStore store;
  NodeTab* old_root = store.Root();
  {
    Mondo mondo(&store, new NodeTab);  // as if the store had gone on with a clone
    // The first Undo puts the kept tree back as root; the second only reports a check.
    mondo.Undo();                      // the new tree comes out, the kept one goes in
    EXPECT_NE(store.Root(), old_root);
    mondo.Undo();
    mondo.Redo();
    EXPECT_EQ(store.Root(), old_root);
    // A second Redo is refused with a check, and the root stays old_root.
    mondo.Redo();
    EXPECT_EQ(checks.Take(), (Checks{"!nv|undo", "!ov|undo"}));
  }
  EXPECT_EQ(store.Root(), old_root);
}

}  // namespace
}  // namespace molt
