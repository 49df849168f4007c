/*
 * Exercises the undo containers: an UndoList grows, owns and deletes its records, an AcceptUnit
 * takes over a pending list's records and text and replays them as one unit, and a CarCdrUndo
 * joins two records. Each record is a LoggedRecord that writes its undo, redo and deletion into a
 * shared Journal and keeps a live count. Order and ownership can therefore be checked as event
 * sequences and as counts that return to zero.
 */
#include "foundation/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace molt {
namespace {

// A record that writes what happens to it into a shared journal and counts live records.
struct Journal {
  // One entry per call, in the order the calls happen, such as "undo c" or "delete older".
  std::vector<std::string> events;
  // Raised by each constructor and lowered by each destructor, so zero after a scope means no
  // record was left undeleted.
  int live = 0;
};

class LoggedRecord : public IUndo {
 public:
  // The size is what MemSize reports, so a container's total can be checked as a plain sum of
  // sizes.
  LoggedRecord(Journal* journal, std::string name, int64_t size = 10)
      : journal_(journal), name_(std::move(name)), size_(size) {
    ++journal_->live;
  }
  ~LoggedRecord() override {
    --journal_->live;
    journal_->events.push_back("delete " + name_);
  }
  void Undo() override { journal_->events.push_back("undo " + name_); }
  void Redo() override { journal_->events.push_back("redo " + name_); }
  void Name(StringBuf* out) const override { out->AssignText(name_.c_str()); }
  int64_t MemSize() const override { return size_; }

 private:
  Journal* journal_;
  std::string name_;
  int64_t size_;
};

TEST(UndoListTest, AppendGrowsBySixteenAtLeastAndOwnsItsRecords) {
  Journal journal;
  {
    UndoList list;
    std::vector<int> capacities;
    for (int i = 0; i < 70; ++i) {
      int before = list.records().Capacity();
      list.Append(new LoggedRecord(&journal, "r" + std::to_string(i), i));
      if (list.records().Capacity() != before) capacities.push_back(list.records().Capacity());
    }
    // Only the capacities after a change are recorded, so this lists each growth step, none
    // smaller than sixteen.
    EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 66, 90}));
    // Record i has size i, so the total is 0 + 1 + ... + 69 = 69 * 70 / 2 = 2415.
    EXPECT_EQ(list.MemSize(), 69 * 70 / 2);

    // Take removes the record without deleting it, so the test deletes it itself and the live
    // count falls to 69.
    IUndo* taken = list.Take(0);
    EXPECT_EQ(list.Count(), 69);
    delete taken;
    // After Take(0), r1 has moved to the front, and deleting it leaves 68 live records.
    list.DeleteAt(0);  // r1
    EXPECT_EQ(journal.live, 68);
    list.InsertFront(new LoggedRecord(&journal, "front"));
    StringBuf name;
    list.At(0)->Name(&name);
    EXPECT_EQ(name, "front");
  }
  EXPECT_EQ(journal.live, 0);  // the destructor deletes every record
}

TEST(UndoListTest, UndoAllRunsBackwardsAndDeleteAllKeepsTheStorage) {
  Journal journal;
  UndoList list;
  for (const char* name : {"a", "b", "c"}) list.Append(new LoggedRecord(&journal, name));
  // The newest record is undone first.
  UndoAllRecords(&list);
  EXPECT_EQ(journal.events, (std::vector<std::string>{"undo c", "undo b", "undo a"}));
  const int capacity = list.records().Capacity();
  DeleteAllRecords(&list);
  EXPECT_EQ(list.Count(), 0);
  // Emptying the list deletes the records but keeps the list's capacity.
  EXPECT_EQ(list.records().Capacity(), capacity);
  EXPECT_EQ(journal.live, 0);
}

TEST(AcceptUnitTest, TakesOverTheRecordsAndRunsThemInOrder) {
  Journal journal;
  UndoList pending;
  for (int i = 0; i < 20; ++i) pending.Append(new LoggedRecord(&journal, std::to_string(i), 3));
  pending.text().AssignText("branch text");
  std::string name = "Move trackers";
  auto* unit = new AcceptUnit(name.c_str(), &pending);
  name = "changed";  // the unit keeps its own copy

  EXPECT_EQ(pending.Count(), 0);
  EXPECT_EQ(unit->records().Count(), 20);
  EXPECT_EQ(unit->records().records().Capacity(), 20);  // exactly the count
  EXPECT_EQ(unit->records().text(), "branch text");
  EXPECT_EQ(unit->MemSize(), 60);  // no overhead counted
  StringBuf text;
  unit->Name(&text);
  EXPECT_EQ(text, "Move trackers");

  journal.events.clear();
  unit->Undo();
  unit->Redo();
  // Undo runs the records from 19 down to 0 and Redo runs them from 0 up to 19, giving 20 + 20
  // events.
  ASSERT_EQ(journal.events.size(), 40u);
  EXPECT_EQ(journal.events.front(), "undo 19");
  EXPECT_EQ(journal.events[19], "undo 0");
  EXPECT_EQ(journal.events[20], "redo 0");
  EXPECT_EQ(journal.events.back(), "redo 19");
  delete unit;
  EXPECT_EQ(journal.live, 0);
}

TEST(AcceptUnitTest, UnitsNestAsRecordsOfUnits) {
  Journal journal;
  UndoList inner;
  inner.Append(new LoggedRecord(&journal, "pass 1", 100));
  UndoList outer;
  outer.Append(new AcceptUnit("Run Trackers", &inner));
  outer.Append(new LoggedRecord(&journal, "pass 2", 50));
  AcceptUnit unit("Run Trackers", &outer);
  // The nested unit's 100 and the outer record's 50 add up with nothing counted for the units.
  EXPECT_EQ(unit.MemSize(), 150);
  journal.events.clear();
  unit.Undo();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"undo pass 2", "undo pass 1"}));
}

TEST(CarCdrUndoTest, UndoesNewerFirstAndIsNamedAfterIt) {
  Journal journal;
  {
    // The first argument is the older record and the second the newer; their sizes add to 7 + 5 =
    // 12.
    CarCdrUndo pair(new LoggedRecord(&journal, "older", 7), new LoggedRecord(&journal, "newer", 5));
    StringBuf name;
    pair.Name(&name);
    EXPECT_EQ(name, "newer");
    EXPECT_EQ(pair.MemSize(), 12);
    pair.Undo();
    pair.Redo();
  }
  // Deletion runs older first, unlike undo, which starts from the newer record.
  EXPECT_EQ(journal.events,
            (std::vector<std::string>{"undo newer", "undo older", "redo older", "redo newer",
                                      "delete older", "delete newer"}));
  EXPECT_EQ(journal.live, 0);
}

}  // namespace
}  // namespace molt
