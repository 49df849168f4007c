/*
 * Tests SceneStore's path-addressed access against the StoreTest fixture. Paths of up to four
 * indices, or five for the *5 variants, descend through node tables, lists and datums, and an
 * index of -1 ends the path. Each misuse must report a check, whose text ends in "|scene"; Take
 * returns the reports in call order, and the failed call leaves the store as it was. Mutating
 * calls inside UndoBegin add pending records, which the tests count and name before UndoAccept,
 * UndoCancel, Undo(0) or Redo restore the tree. The expectations show the fixture's layout:
 * TRACKER row 0 holds the int 42, a three-element Point list, an empty int list and an empty
 * table, and row 1 holds the int 43.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scene/scene_store.h"
#include "scene/tests/store_fixture.h"

namespace molt {
namespace {

using Checks = std::vector<std::string>;
// The report raised by a failed index-range check; many misuses below expect it.
const std::string kBounds = "(unsigned int)idx < (unsigned int)cnt|scene";

TEST_F(StoreTest, TypesAlongPaths) {
  struct Case {
    std::vector<int> path;
    int32_t type;
  };
  for (const Case& c : std::vector<Case>{
           {{}, DT_NOD},
           {{TRACKER}, DT_NOD},
           {{TRACKER, 0, 0}, DT_INT},
           {{TRACKER, 0, 1}, DT_LIS},
           {{TRACKER, 0, 1, 0}, DT_POINT},
           {{TRACKER, 0, 1, 500}, DT_POINT},  // the element index is not checked
           {{TRACKER, 0, 3}, DT_NOD},
           {{TRACKER, 1, 2}, DT_NUL},  // beyond nothing: bounds check
       }) {
    // Pads the path with -1, so the unused trailing indices end it.
    std::vector<int> p = c.path;
    p.resize(4, -1);
    EXPECT_EQ(store_.GetType(p[0], p[1], p[2], p[3]), c.type);
  }
  // Only the TRACKER, 1, 2 case reports, because row 1 has no slot 2.
  EXPECT_EQ(checks_.Take(), Checks{kBounds});

  store_.SuppressUndo();
  store_.NewNodeTab(TRACKER, 4);  // slots 2 and 3 stay empty
  store_.EndUndoSuppress();
  // An empty slot reads as DT_NUL without a report, unlike an index outside the table.
  EXPECT_EQ(store_.GetType(TRACKER, 2), DT_NUL);
  EXPECT_TRUE(checks_.Take().empty());
  EXPECT_EQ(store_.GetType(TRACKER, 2, 0), DT_NUL);     // an index after an empty slot
  EXPECT_EQ(store_.GetType(TRACKER, 0, 0, 1), DT_INT);  // an index after a datum
  // Both over-long paths report "a1 == -1", one report each.
  EXPECT_EQ(checks_.Take(), (Checks{"a1 == -1|scene", "a1 == -1|scene"}));
}

TEST_F(StoreTest, SafeTypeAndSafeCountStayQuiet) {
  // The Safe variants return DT_NUL or 0 silently on a missing slot or an out-of-range index,
  // while GetType on the same path reports the bounds check.
  EXPECT_EQ(store_.GetSafeType(TRACKER, 2), DT_NUL);
  EXPECT_EQ(store_.GetSafeType(TRACKER, 0, 9, 1, 1), DT_NUL);
  EXPECT_TRUE(checks_.Take().empty());
  EXPECT_EQ(store_.GetType(TRACKER, 2), DT_NUL);
  EXPECT_EQ(checks_.Take(), Checks{kBounds});

  store_.SuppressUndo();
  store_.NewNodeTab(TRACKER, 3);  // slot 2 stays empty
  store_.EndUndoSuppress();
  EXPECT_EQ(store_.GetSafeCount(TRACKER, 2, 5), 0);
  EXPECT_TRUE(checks_.Take().empty());
  EXPECT_EQ(store_.GetCount(TRACKER, 2, 5), 0);
  EXPECT_EQ(checks_.Take(), Checks{"a1 == -1|scene"});
}

TEST_F(StoreTest, CountsAndLengths) {
  // The root holds 16 kind tables. GetLen gives the byte size of a datum or list element: 4 for
  // the int and 16 for each Point, with 0 for tables and the root.
  EXPECT_EQ(store_.GetCount(), 16);
  EXPECT_EQ(store_.GetCount(TRACKER), 2);
  EXPECT_EQ(store_.GetCount(TRACKER, 0), 4);
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 1), 3);
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 2), 0);
  EXPECT_EQ(store_.GetLen(TRACKER, 0, 0), 4);
  EXPECT_EQ(store_.GetLen(TRACKER, 0, 1), 16);
  EXPECT_EQ(store_.GetLen(TRACKER, 0, 1, 2), 16);
  EXPECT_EQ(store_.GetLen(TRACKER, 0), 0);
  EXPECT_EQ(store_.GetLen(), 0);
  EXPECT_TRUE(checks_.Take().empty());

  // GetSafeCount still reports when the path ends at a datum; it stays silent only for missing
  // slots and out-of-range indices.
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 1, 0), 3);  // an index after a list
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 0), 0);     // a datum
  EXPECT_EQ(store_.GetSafeCount(TRACKER, 0, 0), 0);
  EXPECT_EQ(store_.GetLen(TRACKER, 0, 0, 0), 4);  // an index after a datum
  EXPECT_EQ(checks_.Take(), (Checks{"a1 == -1|scene", "np->Type() == DT_NOD|scene",
                                    "np->Type() == DT_NOD|scene", "a1 == -1|scene"}));
}

TEST_F(StoreTest, GetCopiesDatumsElementsAndDefaults) {
  EXPECT_EQ(GetInt(TRACKER, 1, 0), 43);
  double scale = 0;
  EXPECT_TRUE(store_.Get(DT_DBL, &scale, 8, SCENE, 0));
  EXPECT_EQ(scale, 1.5);
  EXPECT_EQ(GetPt(2).y, 20);
  // Beyond the end of a list: the default element, and the list stays as it was.
  EXPECT_EQ(GetPt(10).x, -1);
  // Reading past the end does not grow the list.
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 1), 3);
  // DT_NUL reads a datum of any type, also with five indices.
  int v = 0;
  // DT_NUL in Get matches a datum of any type, provided the length agrees.
  EXPECT_TRUE(store_.Get(DT_NUL, &v, 4, TRACKER, 0, 0));
  EXPECT_EQ(v, 42);
  v = 0;
  EXPECT_TRUE(store_.Get5(DT_NUL, &v, 4, TRACKER, 0, 0));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(checks_.Take().empty());

  // Failures copy nothing.
  v = -5;
  EXPECT_FALSE(store_.Get(DT_DBL, &v, 4, TRACKER, 0, 0));      // type mismatch
  EXPECT_FALSE(store_.Get(DT_INT, &v, 8, TRACKER, 0, 0));      // length mismatch
  EXPECT_FALSE(store_.Get(DT_NUL, &v, 16, TRACKER, 0, 1, 0));  // lists take no DT_NUL
  EXPECT_FALSE(store_.Get(DT_INT, &v, 4, TRACKER, 0));         // a table
  EXPECT_FALSE(store_.Get(DT_INT, &v, 4, TRACKER, 5, 0));      // out of range
  EXPECT_EQ(v, -5);
  // One report for each failed Get, in call order: a type mismatch, a length mismatch, DT_NUL on a
  // list, a table, and then the range check.
  EXPECT_EQ(checks_.Take(),
            (Checks{"ty == dmt || ty == DT_NUL || dmt == DT_NUL|scene",
                    "a1 == -1 && dm->Elem_Len() == len|scene",
                    "a1 >= 0 && a2 == -1 && lh->Elem_Type() == ty && lh->Elem_Len() == len|scene",
                    "0|scene", kBounds}));
}

TEST_F(StoreTest, SetGrowsListsAndTablesAndUndoShrinksThem) {
  store_.UndoBegin();
  const Pt p{5, 6};
  // Setting element 10 of a three-element list grows it to 11, filling elements 3 to 9 with the
  // list default (x = -1).
  store_.Set(DT_POINT, &p, sizeof(Pt), TRACKER, 0, 1, 10);
  ASSERT_EQ(store_.GetCount(TRACKER, 0, 1), 11);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(GetPt(i).x, -1) << i;
  EXPECT_EQ(GetPt(10).y, 6);
  // Setting slot 20 of row 1 grows that table to 21, with slots 1 to 19 left empty.
  SetInt(9, TRACKER, 1, 20);
  ASSERT_EQ(store_.GetCount(TRACKER, 1), 21);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(store_.GetType(TRACKER, 1, i), DT_NUL) << i;
  EXPECT_EQ(GetInt(TRACKER, 1, 20), 9);
  store_.UndoAccept("Grow");

  // Undoing the group shrinks both back to their old counts and keeps the old values.
  store_.Undo(0);
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 1), 3);
  EXPECT_EQ(GetPt(2).y, 20);
  EXPECT_EQ(store_.GetCount(TRACKER, 1), 1);
  store_.Redo();
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 1), 11);
  EXPECT_EQ(GetPt(10).x, 5);
  EXPECT_EQ(GetInt(TRACKER, 1, 20), 9);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(StoreTest, SetRefusesToChangeTypesOrReplaceStructure) {
  store_.UndoBegin();
  const double d = 2.0;
  store_.Set(DT_DBL, &d, 8, TRACKER, 0, 0);     // an int there
  store_.Set(DT_INT, &d, 4, TRACKER, 0, 1, 0);  // a list's element type is Point
  store_.Set(DT_INT, &d, 4, TRACKER, 0, 3);     // a table there
  store_.Set(DT_INT, &d, 4, TRACKER, 0, 0, 0);  // below a datum
  store_.Set(DT_INT, &d, 4, TRACKER, 9, 0);     // out of range
  store_.Set(DT_INT, &d, 4, -1);
  EXPECT_EQ(checks_.Take(),
            (Checks{"ty == dmt || ty == DT_NUL || dmt == DT_NUL|scene",
                    "a0 >= 0 && lh->Elem_Type() == ty && lh->Elem_Len() == len|scene",
                    "!xp || (xp->Type() != DT_NOD && xp->Type() != DT_LIS)|scene", "0|scene",
                    kBounds, "a0 != -1|scene"}));
  // None of the refused sets adds a pending undo record, and the int still reads 42.
  EXPECT_EQ(store_.Pending().Count(), 0);
  EXPECT_EQ(GetInt(TRACKER, 0, 0), 42);

  // DT_NUL on either side lets a value replace a datum of another type; with five indices
  // too. The new datum keeps the type it replaces.
  int v = 5;
  store_.Set5(DT_NUL, &v, 4, TRACKER, 0, 0);
  EXPECT_EQ(GetInt(TRACKER, 0, 0), 5);
  EXPECT_EQ(store_.GetType(TRACKER, 0, 0), DT_INT);
  store_.Set(DT_LONGID, nullptr, 8, TRACKER, 1, 1);  // no source: zero bytes
  int64_t id = -1;
  EXPECT_TRUE(store_.Get(DT_LONGID, &id, 8, TRACKER, 1, 1));
  EXPECT_EQ(id, 0);
  // But a value without any type never enters the tree: readers would take it for an empty
  // slot and the file writer would corrupt the file.
  store_.Set(DT_NUL, &v, 4, TRACKER, 1, 5);
  // Row 1 keeps the two slots left by the DT_LONGID set; slot 5 is never created.
  EXPECT_EQ(store_.GetCount(TRACKER, 1), 2);
  EXPECT_EQ(checks_.Take(), Checks{"ty > DT_LIS && len >= 0|scene"});
  store_.UndoAccept("Set");
}

TEST_F(StoreTest, InsertAndDeleteSlotsAndElements) {
  store_.UndoBegin();
  const int one = 1;
  store_.Set(DT_INT, &one, 4, TRACKER, 0, 2, 2);  // ints {7, 7, 1}
  // Insert's first argument is how many to insert and its last index is the position; the inserted
  // elements take the list default, 7. Insert5 inserts one.
  store_.Insert(2, TRACKER, 0, 2, 1);             // {7, 7, 7, 7, 1}
  store_.Insert5(TRACKER, 0, 2, 5);               // at the end: {7, 7, 7, 7, 1, 7}
  ASSERT_EQ(store_.GetCount(TRACKER, 0, 2), 6);
  EXPECT_EQ(GetInt(TRACKER, 0, 2, 4), 1);
  // Inserting an empty row at 0 shifts the old row 1 (43) to row 2, and the Delete below shifts it
  // back.
  store_.Insert(1, TRACKER, 0);  // a new empty tracker row 0
  EXPECT_EQ(store_.GetCount(TRACKER), 3);
  EXPECT_EQ(GetInt(TRACKER, 2, 0), 43);
  store_.Delete(1, TRACKER, 0);
  EXPECT_EQ(GetInt(TRACKER, 1, 0), 43);
  EXPECT_TRUE(checks_.Take().empty());

  store_.Insert(1, TRACKER, 0, 2, 7);  // beyond the end
  store_.Insert(-1, TRACKER, 0, 2, 0);
  store_.Insert5(TRACKER, 0, 1, 0, 0);  // two indices after a list
  store_.Insert(1, TRACKER, 0, 0, 0);   // into a datum
  store_.Insert5(TRACKER, 0, 3, 0, 0);  // into an empty table
  // One report for each refused insert, in call order; none of them changes the tree.
  EXPECT_EQ(checks_.Take(),
            (Checks{"(unsigned int)idx <= (unsigned int)cnt|scene", "num >= 0|scene",
                    "a1 != -1 && a2 == -1|scene", "np->Type() == DT_NOD|scene", kBounds}));

  // Delete cuts the count to the end; starting at the end of a table still makes its empty
  // record, of a list none; starting beyond the end is reported.
  const int before = store_.Pending().Count();
  store_.Delete(5, TRACKER, 0, 2);  // tracker 0 has 4 slots: removes 2 and 3
  EXPECT_EQ(store_.GetCount(TRACKER, 0), 2);
  // Cutting the row from four slots to two adds three pending records.
  EXPECT_EQ(store_.Pending().Count(), before + 3);
  // Starting now exactly at the end, the delete removes nothing but still adds one record, named
  // "Delete from Node Tab".
  store_.Delete(5, TRACKER, 0, 2);
  EXPECT_EQ(store_.Pending().Count(), before + 4);
  EXPECT_EQ(PendingNames().back(), "Delete from Node Tab");
  // Starting at the end of a list adds no record, and starting beyond it reports "num >= 0".
  store_.Delete(3, TRACKER, 0, 1, 3);  // the list has 3 elements
  EXPECT_EQ(store_.Pending().Count(), before + 4);
  store_.Delete(1, TRACKER, 0, 1, 4);
  EXPECT_EQ(checks_.Take(), Checks{"num >= 0|scene"});
  // UndoCancel reverts every pending change: the int list is empty again, and the row has its four
  // slots with the table back at slot 3.
  store_.UndoCancel();
  EXPECT_EQ(store_.GetCount(TRACKER, 0, 2), 0);
  EXPECT_EQ(store_.GetCount(TRACKER, 0), 4);
  EXPECT_EQ(store_.GetType(TRACKER, 0, 3), DT_NOD);
}

TEST_F(StoreTest, DirectPointers) {
  // ElemPtr points into the list's element storage when the type and length match.
  auto* p = static_cast<Pt*>(store_.ElemPtr(DT_POINT, sizeof(Pt), TRACKER, 0, 1, 2));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->y, 20);
  auto* d = static_cast<int*>(store_.DatumPtr(DT_INT, 4, TRACKER, 1, 0));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(*d, 43);
  // These three return nullptr without a report: element 0 of an empty list, an element index
  // below a datum, and DatumPtr on a list.
  EXPECT_EQ(store_.ElemPtr(DT_INT, 4, TRACKER, 0, 2, 0), nullptr);   // empty list, element 0
  EXPECT_EQ(store_.ElemPtr(DT_INT, 4, TRACKER, 0, 0, 0), nullptr);   // a datum
  EXPECT_EQ(store_.DatumPtr(DT_POINT, 16, TRACKER, 0, 1), nullptr);  // a list
  EXPECT_TRUE(checks_.Take().empty());

  // These report: element 1 of the empty list and element 3 of the three-point list fail the range
  // check, and, unlike Get, DatumPtr takes no DT_NUL wildcard.
  EXPECT_EQ(store_.ElemPtr(DT_INT, 4, TRACKER, 0, 2, 1), nullptr);
  EXPECT_EQ(store_.ElemPtr(DT_POINT, sizeof(Pt), TRACKER, 0, 1, 3), nullptr);
  EXPECT_EQ(store_.ElemPtr(DT_INT, 4, TRACKER, 0, 1, 0), nullptr);
  EXPECT_EQ(store_.ElemPtr(DT_INT, 4, TRACKER, 0), nullptr);
  EXPECT_EQ(store_.DatumPtr(DT_NUL, 4, TRACKER, 1, 0), nullptr);
  EXPECT_EQ(store_.DatumPtr(DT_INT, 8, TRACKER, 1, 0), nullptr);
  EXPECT_EQ(checks_.Take(),
            (Checks{"a1 >= 0 && a1 < cnt|scene", "a1 >= 0 && a1 < cnt|scene",
                    "lh->Elem_Type() == ty && lh->Elem_Len() == len && a2 == -1|scene", "0|scene",
                    "ty == dmt|scene", "a1 == -1 && dm->Elem_Len() == len|scene"}));
}

TEST_F(StoreTest, NodesListDefaultsSwapsAndMeshGrowth) {
  // NodeAt with no indices gives the root.
  EXPECT_EQ(store_.NodeAt(), store_.Root());
  EXPECT_EQ(store_.NodeAt(TRACKER, 0, 1)->Type(), DT_LIS);
  Pt def{};
  EXPECT_TRUE(store_.GetListDefault(DT_POINT, &def, sizeof(Pt), TRACKER, 0, 1));
  EXPECT_EQ(def.x, -1);

  store_.SuppressUndo();
  const int zero_int = 0;
  // Turns SCENE, 1 into the int list {0, 1, 2} for the swap tests.
  store_.NewList(DT_INT, &zero_int, 4, SCENE, 1);
  for (int i = 0; i < 3; ++i) store_.Set(DT_INT, &i, 4, SCENE, 1, i);
  store_.EndUndoSuppress();

  store_.UndoBegin();
  const Pt zero{0, 0};
  store_.SetListDefault(DT_POINT, &zero, sizeof(Pt), TRACKER, 0, 1);
  // The new default applies to reads past the end (x is now 0), while the existing element 1 keeps
  // x = 1.
  EXPECT_EQ(GetPt(50).x, 0);
  EXPECT_EQ(GetPt(1).x, 1);  // existing elements keep their values
  // Swap exchanges the given index with the next one: list elements 0 and 1 here, and TRACKER rows
  // 0 and 1 below, where the node itself moves.
  store_.Swap(SCENE, 1, 0);
  EXPECT_EQ(GetInt(SCENE, 1, 0), 1);
  EXPECT_EQ(GetInt(SCENE, 1, 1), 0);
  NodeHdr* first = store_.NodeAt(TRACKER, 0);
  store_.Swap(TRACKER, 0);
  EXPECT_EQ(store_.NodeAt(TRACKER, 1), first);
  store_.Swap(TRACKER, 1);   // the last slot
  store_.Swap(SCENE, 1, 2);  // the last element
  store_.SetListDefault(DT_INT, &zero, 4, TRACKER, 1, 1);
  // The three refused calls each report, and only the three successful edits leave pending
  // records, in call order.
  EXPECT_EQ(checks_.Take(), (Checks{"idx+1 < nt->Count()|scene", "idx+1 < lh->Count()|scene",
                                    "lh->Elem_Type() == ty && lh->Elem_Len() == len|scene"}));
  EXPECT_EQ(PendingNames(),
            (std::vector<std::string>{"List Default Change", "Swap in List", "Swap in Node Tab"}));
  store_.UndoAccept("Edit");
  // Undo restores the row order, the element order and the old default.
  store_.Undo(0);
  EXPECT_EQ(store_.NodeAt(TRACKER, 0), first);
  EXPECT_EQ(GetInt(SCENE, 1, 0), 0);
  EXPECT_EQ(GetPt(50).x, -1);

  store_.SuppressUndo();
  store_.NewNodeTab(MESH, 0);
  store_.NewList(DT_INT, &zero_int, 4, MESH, 0, 3);
  store_.EndUndoSuppress();
  // The first call changes the grow step of the list at MESH 0, slot 3; the second, with an index
  // the row does not have, only reports the bounds check.
  store_.SetMeshListGrowth(0, 3);
  store_.SetMeshListGrowth(0, 9);
  EXPECT_EQ(static_cast<ListHdr*>(store_.NodeAt(MESH, 0, 3))->GrowStep(), 2040);
  EXPECT_EQ(checks_.Take(), Checks{kBounds});
}

TEST_F(StoreTest, CopyNodesClonesRowsOfAnotherStore) {
  SceneStore other;
  other.SuppressUndo();
  other.NewNodeTab(0);
  other.NewNodeTab(TRACKER);
  for (int row = 0; row < 3; ++row) {
    other.NewNodeTab(TRACKER, row);
    int v = 100 + row;
    other.Set(DT_INT, &v, 4, TRACKER, row, 0);
  }
  other.EndUndoSuppress();

  store_.UndoBegin();
  // Copies three rows, starting at the other store's TRACKER row 0, to the end of this store's
  // TRACKER table, so they become rows 2 to 4.
  store_.CopyNodes(3, other, {TRACKER, store_.GetCount(TRACKER), -1}, {TRACKER, 0, -1});
  ASSERT_EQ(store_.GetCount(TRACKER), 5);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(GetInt(TRACKER, 2 + row, 0), 100 + row);
  // Each copy is a separate node, not one shared with the other store.
  EXPECT_NE(store_.NodeAt(TRACKER, 2), other.NodeAt(TRACKER, 0));
  // Each copied row adds one pending record, and UndoCancel removes all three.
  EXPECT_EQ(store_.Pending().Count(), 3);
  store_.UndoCancel();
  EXPECT_EQ(store_.GetCount(TRACKER), 2);
  EXPECT_TRUE(checks_.Take().empty());
}

TEST_F(StoreTest, ScratchRecords) {
  // An absent scratch int reads 0, and setting the same key again replaces the record instead of
  // chaining a second one.
  EXPECT_EQ(store_.GetScratchInt(11, TRACKER, 0), 0);
  store_.SetScratchInt(11, 1, TRACKER, 0);
  store_.SetScratchInt(11, 2, TRACKER, 0);
  EXPECT_EQ(store_.GetScratchInt(11, TRACKER, 0), 2);
  NodeScratch** head = store_.AttachScratch(nullptr, TRACKER, 0);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(*head, nullptr);
  EXPECT_EQ((*head)->next, nullptr);  // one record only

  // AttachScratch takes ownership of the record; live_ counts LiveScratch objects still alive, and
  // FindScratch finds this record by its tag.
  store_.AttachScratch(new LiveScratch(&live_), TRACKER, 0, 1);
  EXPECT_EQ(store_.FindScratch(0x4C495645, TRACKER, 0, 1)->value, 0);
  EXPECT_EQ(live_, 1);

  store_.SuppressUndo();
  store_.NewNodeTab(MESH, 0);
  store_.EndUndoSuppress();
  auto* mesh_record = new LiveScratch(&live_);
  store_.AttachScratch(mesh_record, MESH, 0);
  // Passing nullptr returns the head of mesh row 0's chain, the same one AttachScratch reports;
  // passing the record removes and destroys it, so live_ drops back to 1.
  EXPECT_EQ(store_.RemoveMeshScratch(nullptr, 0, -1), store_.AttachScratch(nullptr, MESH, 0));
  store_.RemoveMeshScratch(mesh_record, 0, -1);
  EXPECT_EQ(live_, 1);
  EXPECT_TRUE(checks_.Take().empty());

  // A datum has no scratch chain; a record handed over for it is not leaked.
  EXPECT_EQ(store_.AttachScratch(new LiveScratch(&live_), TRACKER, 0, 0), nullptr);
  EXPECT_EQ(live_, 1);
  // Row 7 does not exist, so the call reports the bounds check and stores nothing.
  store_.SetScratchInt(3, 3, TRACKER, 7);
  EXPECT_EQ(checks_.Take(), (Checks{"0|scene", kBounds}));
}

TEST_F(StoreTest, ClearLeavesAnEmptyStoreAndItsCounters) {
  store_.UndoBegin();
  SetInt(1, TRACKER, 0, 0);
  store_.UndoAccept("One");
  const int generation = store_.Generation();
  // Clear empties the root and the undo list; Changes then reads 1 and Generation is unchanged.
  store_.Clear();
  EXPECT_EQ(store_.GetCount(), 0);
  EXPECT_EQ(store_.Undos().Count(), 0);
  EXPECT_EQ(store_.Changes(), 1);
  EXPECT_EQ(store_.Generation(), generation);
  EXPECT_TRUE(checks_.Take().empty());
}

}  // namespace
}  // namespace molt
