/*
 * Tests every kind of undo record that a SceneStore makes for table, list, default, insert, delete
 * and swap changes. Each test opens a hold, changes the fixture's tree, then checks the names and
 * byte sizes of the pending records and what Undo and Redo restore. Snapshot turns a whole tree
 * into text, so a single comparison shows whether undo and redo brought back every byte, count and
 * default. The LiveScratch counter shows when a node left in a record, or dropped from the tree,
 * is freed.
 */
#include "scene/store_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scene/tests/store_fixture.h"

namespace molt {
namespace {

using Names = std::vector<std::string>;

// Byte size reported by the record at position idx in the open hold.
int64_t PendingSize(const SceneStore& store, int idx) { return store.Pending().At(idx)->MemSize(); }

// The whole content of a tree as text: kinds, counts, default elements and bytes.
std::string Snapshot(const NodeHdr* node) {
  // A null slot prints as "_", so empty slots in a table still show up in the text.
  if (!node) return "_";
  auto hex = [](const uint8_t* bytes, int64_t n) {
    std::string out;
    // Two hex digits and the terminating NUL need three bytes; four leaves room.
    char buf[4];
    for (int64_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof(buf), "%02x", bytes[i]);
      out += buf;
    }
    return out;
  };
  // Dispatch on the node's own type: tables recurse into their slots, lists print element type,
  // default element and data, and anything else prints as a single datum.
  switch (node->Type()) {
    case DT_NOD: {
      auto* table = static_cast<const NodeTab*>(node);
      std::string out = "T[";
      for (int i = 0; i < table->Count(); ++i) out += Snapshot(table->Slots()[i]) + ",";
      return out + "]";
    }
    case DT_LIS: {
      auto* list = static_cast<const ListHdr*>(node);
      return "L" + std::to_string(list->Elem_Type()) + "(" +
             hex(list->DefaultElem(), list->Elem_Len()) + ":" +
             hex(list->Data(), int64_t{list->Count()} * list->Elem_Len()) + ")";
    }
    default: {
      auto* datum = static_cast<const Datum*>(node);
      return "D" + std::to_string(datum->Type()) + "(" + hex(datum->Payload(), datum->Elem_Len()) +
             ")";
    }
  }
}

// The changes run in order and each one is accepted, so later ones act on the tree the earlier
// ones left. For example, the Node Tab delete at slot 4 of tracker 1 relies on slot 6 having been
// set earlier. Undo and Redo run twice to show that a record can be applied more than once.
TEST_F(StoreTest, EveryRecordKindUndoesAndRedoesExactly) {
  const Pt p{7, 8};
  const int nine = 9;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"NTab Change (new datum)", [&] { SetInt(5, TRACKER, 1, 0); }},
      {"NTab Change (grows the table)", [&] { SetInt(5, TRACKER, 1, 6); }},
      {"NTab Change (new list)", [&] { store_.NewList(DT_INT, &nine, 4, TRACKER, 1, 2); }},
      {"List Change", [&] { store_.Set(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1, 1); }},
      {"List Change (grows the list)", [&] { store_.Set(DT_INT, &nine, 4, TRACKER, 0, 2, 4); }},
      {"List Default Change",
       [&] { store_.SetListDefault(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1); }},
      {"Insert into Node Tab", [&] { store_.Insert(2, TRACKER, 1, 1); }},
      {"Insert into List", [&] { store_.Insert(2, TRACKER, 0, 1, 1); }},
      {"Delete from Node Tab", [&] { store_.Delete(2, TRACKER, 1, 4); }},
      {"Delete from List", [&] { store_.Delete(2, TRACKER, 0, 1, 0); }},
      {"Swap in Node Tab", [&] { store_.Swap(TRACKER, 0); }},
      {"Swap in List", [&] { store_.Swap(SCENE, 1, 0); }},
  };
  // The list at SCENE attribute 1 is made without records, so the swap in that list is the only
  // change in its unit. Its default is 9, and elements 0 to 2 hold 0, 1 and 2.
  store_.SuppressUndo();
  store_.NewList(DT_INT, &nine, 4, SCENE, 1);
  for (int i = 0; i < 3; ++i) store_.Set(DT_INT, &i, 4, SCENE, 1, i);
  store_.EndUndoSuppress();
  for (const auto& [what, change] : changes) {
    // before and after are taken around each unit, so each unit is checked on its own.
    const std::string before = Snapshot(store_.Root());
    store_.UndoBegin();
    change();
    store_.UndoAccept(what);
    const std::string after = Snapshot(store_.Root());
    // A change that left the tree unchanged would make the undo checks prove nothing.
    EXPECT_NE(after, before) << what;
    for (int round = 0; round < 2; ++round) {
      store_.Undo(0);
      EXPECT_EQ(Snapshot(store_.Root()), before) << what;
      store_.Redo();
      EXPECT_EQ(Snapshot(store_.Root()), after) << what;
    }
  }
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(StoreTest, ListChangeRecordUndoAndRedoOfGrowth) {
  store_.UndoBegin();
  const int five = 5;
  // Writing index 5 of an empty list grows it to 6 elements. Elements 0 to 4 take the default 7.
  store_.Set(DT_INT, &five, 4, TRACKER, 0, 2, 5);  // the list was empty
  store_.UndoAccept("Grow");
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 2), 6);
  store_.Undo(0);
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 2), 0);
  store_.Redo();
  ASSERT_EQ(store_.GetCount(TRACKER, 0, 2), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetInt(TRACKER, 0, 2, i), 7) << i;
  EXPECT_EQ(GetInt(TRACKER, 0, 2, 5), 5);
}

TEST_F(StoreTest, PlacedNodeIsKeptByItsRecordAfterUndoAndFreedWithTheRedoList) {
  store_.UndoBegin();
  auto* table = new NodeTab;
  // The scratch record raises live_ to 1 and lowers it when the table is freed.
  PushScratch(table->ScratchHead(), new LiveScratch(&live_));
  // Putting a node at slot 3 of the empty table grows it to 4 slots.
  store_.PutNode(table, TRACKER, 0, 3, 3);  // slot 3 of the empty table at attribute 3
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 3), 4);
  store_.UndoAccept("Place");
  store_.Undo(0);
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 3), 0);
  EXPECT_EQ(live_, 1);  // kept by the record on the redo list

  store_.UndoBegin();
  SetInt(1, TRACKER, 1, 0);
  // Accepting a new unit drops the redo list, and with it the record that kept the table, so the
  // table is freed.
  store_.UndoAccept("Other");  // clears the redo list
  EXPECT_EQ(live_, 0);
}

TEST_F(StoreTest, DeletingSlotsRestoresTheSameNodesOnUndo) {
  store_.UndoBegin();
  NodeHdr* list = store_.NodeAt(TRACKER, 0, 1);
  NodeHdr* ints = store_.NodeAt(TRACKER, 0, 2);
  // Tracker 0 had 4 slots. Slots 1 and 2 are deleted: each removed node gets an NTab Change
  // record, then one record for the deletion, leaving 2 slots with the old slot 3 now at 1.
  store_.Delete(2, TRACKER, 0, 1);
  EXPECT_EQ(PendingNames(), (Names{"NTab Change", "NTab Change", "Delete from Node Tab"}));
  EXPECT_EQ(store_.GetCount(TRACKER, 0), 2);
  EXPECT_EQ(store_.GetType(TRACKER, 0, 1), DT_NOD);  // the old slot 3
  store_.UndoAccept("Delete");
  store_.Undo(0);
  EXPECT_EQ(store_.GetCount(TRACKER, 0), 4);
  // Undo gives back the very same node objects, not copies.
  EXPECT_EQ(store_.NodeAt(TRACKER, 0, 1), list);
  EXPECT_EQ(store_.NodeAt(TRACKER, 0, 2), ints);
  store_.Redo();
  EXPECT_EQ(store_.GetCount(TRACKER, 0), 2);
}

TEST_F(StoreTest, DeletingListElementsKeepsWhatItRemoves) {
  store_.UndoBegin();
  // The list holds 3 Points, so only 2 exist from element 1. The count drops to 1 and the record
  // keeps 2 × 16 bytes on top of 40.
  store_.Delete(3, TRACKER, 0, 1, 1);  // only 2 remain from element 1
  ASSERT_EQ(PendingNames(), Names{"Delete from List"});
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 1), 1);
  EXPECT_EQ(PendingSize(store_, 0), 40 + 2 * 16);
  store_.Delete(1, TRACKER, 0, 1, 1);  // at the end: no record
  EXPECT_EQ(store_.Pending().Count(), 1);
  store_.UndoAccept("Delete");
  store_.Undo(0);
  ASSERT_EQ(store_.GetCount(TRACKER, 0, 1), 3);
  // The y values 0, 10 and 20 written by the fixture are restored in order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetPt(i).y, 10 * i);
  store_.Redo();
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 1), 1);
  EXPECT_EQ(GetPt(0).y, 0);
}

TEST_F(StoreTest, RecordSizes) {
  store_.UndoBegin();
  const Pt p{1, 2};
  // One hold collects every record below, and UndoCancel at the end takes them all back.
  store_.Set(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1, 0);
  EXPECT_EQ(PendingSize(store_, 0), 80);  // List Change of 16-byte elements

  store_.SuppressUndo();
  // Suppressed writes grow the list to 12 elements without adding records, so the next record
  // stays at index 1.
  for (int i = 0; i < 12; ++i) store_.Set(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1, i);
  store_.EndUndoSuppress();
  // 40 + 10 × 16 = 200.
  store_.Delete(10, TRACKER, 0, 1, 0);
  EXPECT_EQ(PendingSize(store_, 1), 200);  // Delete from List of 10 such elements

  const char twelve[12] = {};
  // Tracker 1 had one slot, so writing slot 3 first grows the table. The record is the one at
  // index 2. SetInt at slot 4 makes index 3, and the delete then makes indices 4 and 5.
  store_.Set(DT_TRACKERKEY, twelve, 12, TRACKER, 1, 3);
  SetInt(0, TRACKER, 1, 4);
  store_.Delete(1, TRACKER, 1, 3);
  EXPECT_EQ(PendingSize(store_, 4), 92);  // NTab Change that removed a 12-byte datum
  EXPECT_EQ(PendingSize(store_, 2), 40);  // NTab Change into an empty slot
  EXPECT_EQ(PendingSize(store_, 5), 32);  // Delete from Node Tab

  store_.Insert(1, TRACKER, 0, 1, 0);
  store_.SetListDefault(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1);
  store_.Swap(TRACKER, 0);
  store_.Insert(1, TRACKER, 0);
  EXPECT_EQ(PendingNames(),
            (Names{"List Change", "Delete from List", "NTab Change", "NTab Change", "NTab Change",
                   "Delete from Node Tab", "Insert into List", "List Default Change",
                   "Swap in Node Tab", "Insert into Node Tab"}));
  std::vector<int64_t> tail;
  for (int i = 6; i < 10; ++i) tail.push_back(PendingSize(store_, i));
  // The List Default Change costs 40 + 32, twice the 16-byte Point length.
  EXPECT_EQ(tail, (std::vector<int64_t>{32, 40 + 32, 24, 32}));
  store_.UndoCancel();
}

TEST_F(StoreTest, SuppressedChangesStandAndFreeWhatTheyReplaceAtOnce) {
  // One scratch record sits on the empty table at attribute 3, the other on tracker 1's table.
  store_.AttachScratch(new LiveScratch(&live_), TRACKER, 0, 3);
  store_.AttachScratch(new LiveScratch(&live_), TRACKER, 1);
  store_.SuppressUndo();
  // The refused write reports the check captured below and leaves the table in place.
  SetInt(5, TRACKER, 0, 3);  // replaces the table at attribute 3: a datum may not do that
  store_.Delete(1, TRACKER, 0, 3);
  // With undo suppressed nothing keeps a removed node, so it is freed at once together with its
  // scratch record.
  EXPECT_EQ(live_, 1);  // the table left the tree and its record is gone with it
  store_.Delete(1, TRACKER, 1);
  EXPECT_EQ(live_, 0);
  // Of the two tracker rows, only row 0 remains.
  EXPECT_EQ(store_.GetCount(TRACKER), 1);
  store_.EndUndoSuppress();
  EXPECT_EQ(store_.Pending().Count(), 0);
  EXPECT_EQ(store_.Undos().Count(), 0);
  EXPECT_EQ(checks_.Take(), std::vector<std::string>{
                                "!xp || (xp->Type() != DT_NOD && xp->Type() != DT_LIS)|scene"});
}

// Suppressed list writes go in place without a record: the same elements, growth and zeroing
// as a recorded write, and a later recorded write over them still undoes to them.
TEST_F(StoreTest, SuppressedListWritesMatchRecordedOnes) {
  const Pt p{2.5, -4};
  const int nine = 9;
  store_.SuppressUndo();
  store_.Set(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1, 1);     // within the list
  store_.Set(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1, 5);     // grows it with defaults
  // A null source writes zero bytes, so element 0 becomes {0, 0}.
  store_.Set(DT_POINT, nullptr, sizeof(Pt), TRACKER, 0, 1, 0);  // no source: zero bytes
  store_.Set(DT_INT, &nine, 4, TRACKER, 0, 2, 2);
  store_.Set(DT_INT, &nine, 4, TRACKER, 0, 2, -1);  // a bad index is still refused
  store_.EndUndoSuppress();
  // The single check comes from the index -1 write. None of the other writes reports anything.
  EXPECT_EQ(checks_.Take().size(), 1u);
  EXPECT_EQ(store_.Pending().Count(), 0);
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 1), 6);
  // Elements 3 and 4 come from the growth and take the default; element 2 keeps the fixture's {2,
  // 20}.
  const std::vector<std::pair<int, Pt>> want = {
      {0, {0, 0}}, {1, p}, {2, {2, 20}}, {3, {-1, -1}}, {4, {-1, -1}}, {5, p}};
  for (const auto& [i, w] : want) {
    EXPECT_EQ(GetPt(i).x, w.x) << i;
    EXPECT_EQ(GetPt(i).y, w.y) << i;
  }
  EXPECT_EQ(GetInt(TRACKER, 0, 2, 0), 7);
  EXPECT_EQ(GetInt(TRACKER, 0, 2, 2), 9);

  store_.UndoBegin();
  const Pt q{7, 7};
  store_.Set(DT_POINT, &q, sizeof(Pt), TRACKER, 0, 1, 5);
  store_.UndoAccept("Write");
  store_.Undo(0);
  // Undo restores the value that the suppressed write left, not the fixture's original.
  EXPECT_EQ(GetPt(5).x, p.x);
  store_.Redo();
  EXPECT_EQ(GetPt(5).x, q.x);
  EXPECT_TRUE(checks_.Take().empty());
}

}  // namespace
}  // namespace molt
