/*
 * Exercises the scene tree's node classes: the slot table NodeTab, the element list ListHdr, the
 * value node Datum, and the chains of scratch records hung on nodes. Tables and lists grow with
 * spare capacity, insert and remove runs of slots in place, and report bad indices through the
 * scene check, which CheckCapture collects as "expression|category" strings. Clone deep-copies a
 * node with its children and scratch, and MemSize sums an estimate over the tree. Nodes are built
 * on the heap and placed in tables with Exchange, and deleting a cloned table also frees the
 * scratch of the list it holds.
 */
#include "scene/node_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scene/store_records.h"
#include "scene/tests/check_capture.h"

namespace molt {
namespace {

// A scratch record that counts the live ones, to see what copies and frees them.
class CountedScratch : public NodeScratch {
 public:
  // Every construction, including each made by Clone, raises the shared counter and every
  // destruction lowers it, so the counter shows whether a clone or a free touched a record.
  CountedScratch(int32_t kind, int32_t value, int* live) : NodeScratch(kind, value), live_(live) {
    ++*live_;
  }
  ~CountedScratch() override { --*live_; }
  // The clone keeps kind and value and shares the same counter, so copies are counted with the
  // originals.
  NodeScratch* Clone() const override { return new CountedScratch(kind, value, live_); }
  uint32_t MemSize() const override { return 100; }

 private:
  int* live_;
};

// The node must be a Datum with at least four payload bytes; memcpy reads them without assuming
// the payload is aligned for an int.
int IntOf(const NodeHdr* node) {
  int v;
  std::memcpy(&v, static_cast<const Datum*>(node)->Payload(), 4);
  return v;
}

// Returns a heap node the caller owns until a table takes it through Exchange.
Datum* IntDatum(int v) { return new Datum(DT_INT, 4, &v); }

// The plain type field answers as Type() for every class, a datum's payload type and a
// clone's included: the fast readers trust it without a call.
TEST(NodeHdrTest, TheTypeTagIsTheType) {
  const int32_t seven = 7;
  std::vector<NodeHdr*> nodes = {new NodeTab, new ListHdr(DT_INT, &seven, 4),
                                 new Datum(DT_INT, 4, &seven), new Datum(DT_DBL, 8),
                                 new Datum(DT_TRACKERHIST, 16)};
  // The bound is fixed before the loop, so only the five originals are cloned, not the clones
  // appended after them.
  for (size_t i = 0, n = nodes.size(); i < n; ++i) nodes.push_back(nodes[i]->Clone());
  for (NodeHdr* node : nodes) {
    EXPECT_EQ(node->TypeTag(), node->Type());
    delete node;
  }
}

TEST(NodeTabTest, GrowToFollowsTheCapacityRule) {
  struct Case {
    int first, second, capacity;
  };
  // The cases fit this rule: up to 32 slots get 8 spare (32 gives 40, 1 gives 9), above that half
  // again (33 gives 49, 100 gives 150), and zero allocates nothing; 32 then 35 stays at 40 because
  // 35 already fits.
  for (const Case& c : {Case{32, 0, 40}, Case{33, 0, 49}, Case{100, 0, 150}, Case{32, 35, 40},
                        Case{1, 0, 9}, Case{0, 0, 0}}) {
    NodeTab t;
    t.GrowTo(c.first);
    // A second, smaller or zero request never shrinks the table, so the count is the larger of the
    // two.
    t.GrowTo(c.second);
    const int count = c.first > c.second ? c.first : c.second;
    EXPECT_EQ(t.Capacity(), c.capacity) << c.first << " then " << c.second;
    ASSERT_EQ(t.Count(), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(t.At(i), nullptr);
  }
}

TEST(NodeTabTest, InsertNullAndRemoveKeepTheOrder) {
  NodeTab t;
  t.GrowTo(3);
  for (int i = 0; i < 3; ++i) t.Exchange(i, IntDatum(i));
  // Inserts two empty slots at position 0, moving the three values from 0..2 to 2..4.
  t.InsertNull(2, 0);
  ASSERT_EQ(t.Count(), 5);
  EXPECT_EQ(t.At(0), nullptr);
  EXPECT_EQ(t.At(1), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(IntOf(t.At(i + 2)), i);

  t.InsertNull(1, 5);  // at the end
  EXPECT_EQ(t.Count(), 6);
  // The table is null, null, 0, 1, 2, null; dropping positions 3 to 5 leaves null, null, 0.
  t.Remove(5, 3);  // only 3 slots after position 3: removes those
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(IntOf(t.At(2)), 0);
  t.Remove(0, 1);  // k = 0
  // Position 3 equals the count, so there is nothing to remove.
  t.Remove(4, 3);  // at the end
  EXPECT_EQ(t.Count(), 3);
  t.Remove(2, 0);
  ASSERT_EQ(t.Count(), 1);
  EXPECT_EQ(IntOf(t.At(0)), 0);
}

TEST(NodeTabTest, OutOfRangeSlotsAreReportedAsSceneChecks) {
  CheckCapture checks;
  NodeTab t;
  t.GrowTo(2);
  EXPECT_EQ(t.At(2), nullptr);
  // A negative index becomes huge when cast to unsigned, so it fails the same bounds check as 2.
  EXPECT_EQ(t.At(-1), nullptr);
  Datum* d = IntDatum(5);
  // An out-of-range Exchange stores nothing and returns the node it was given, which the caller
  // must still free.
  EXPECT_EQ(t.Exchange(7, d), d);  // comes back to the caller
  delete d;
  // Position 3 is past the count of 2; inserting at the count itself passes, which is why this
  // check uses <= rather than <.
  t.InsertNull(1, 3);  // beyond the count: rejected
  EXPECT_EQ(t.Count(), 2);
  const std::string bounds = "(unsigned int)idx < (unsigned int)cnt|scene";
  EXPECT_EQ(checks.Take(),
            (std::vector<std::string>{bounds, bounds, bounds,
                                      "(unsigned int)idx <= (unsigned int)cnt|scene"}));
}

TEST(ListHdrTest, GrowToUsesTheGrowthStepAndTheDefaultElement) {
  struct Case {
    int step, n, capacity;
  };
  const double def = 2.5;
  // The cases fit a capacity of the count plus the larger of the step and half the count: 10 + 32
  // = 42, 10 + 2040 = 2050, 100 + 50 = 150.
  for (const Case& c : {Case{32, 10, 42}, Case{2040, 10, 2050}, Case{32, 100, 150}}) {
    ListHdr l(DT_DBL, &def, 8);
    l.SetGrowStep(c.step);
    l.GrowTo(c.n);
    EXPECT_EQ(l.Capacity(), c.capacity);
    ASSERT_EQ(l.Count(), c.n);
    // Every new element is a copy of the 8-byte default.
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(*reinterpret_cast<double*>(l.Elem(i)), 2.5);
  }
}

// Storage that cannot be had (a petabyte here) leaves the list or table exactly as it was
// and is reported to the caller, instead of a null buffer being written through.
TEST(ListHdrTest, GrowthBeyondMemoryFailsAndKeepsTheContents) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts on impossible allocations";
#endif
  // 2^30 elements of 1 MiB each come to 2^50 bytes.
  constexpr int32_t kHuge = 1 << 30;
  std::vector<char> def(1 << 20, 7);
  ListHdr l(DT_TEXTURE, def.data(), 1 << 20);
  ASSERT_TRUE(l.GrowTo(2));
  // Marks element 1 so the checks below can tell that the failed calls left the buffer's contents
  // in place.
  l.Elem(1)[0] = 42;
  const int32_t capacity = l.Capacity();
  EXPECT_FALSE(l.GrowTo(kHuge));
  EXPECT_FALSE(l.InsertDefault(kHuge, 1));
  EXPECT_FALSE(l.ResizeRaw(kHuge));
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Capacity(), capacity);
  EXPECT_EQ(l.Elem(0)[5], 7);
  EXPECT_EQ(l.Elem(1)[0], 42);

  // The store's change records keep the tree as it was, and their undo touches nothing.
  ListHdr small(DT_TEXTURE, def.data(), 1 << 20);
  ASSERT_TRUE(small.GrowTo(1));
  {
    ListChgUndo change(&small, kHuge, def.data());
    EXPECT_EQ(small.Count(), 1);
    change.Undo();
    EXPECT_EQ(small.Count(), 1);
  }
  {
    InsListUndo insert(&small, 0, kHuge);
    EXPECT_EQ(small.Count(), 1);
    insert.Undo();
    EXPECT_EQ(small.Count(), 1);
  }
}

TEST(ListHdrTest, InsertDefaultMovesTheTailUp) {
  const int def = -1;
  ListHdr l(DT_INT, &def, 4);
  l.GrowTo(3);
  for (int i = 0; i < 3; ++i) std::memcpy(l.Elem(i), &i, 4);
  l.InsertDefault(2, 1);
  std::vector<int> values(l.Count());
  std::memcpy(values.data(), l.Data(), 4 * l.Count());
  EXPECT_EQ(values, (std::vector<int>{0, -1, -1, 1, 2}));
}

TEST(NodeTreeTest, CloneCopiesEmptySlotsScratchAndNotTheGrowthStep) {
  int live = 0;
  NodeTab t;
  // Capacity after this grow is larger than 20, yet the clone below reports exactly 20.
  t.GrowTo(20);
  t.Exchange(1, IntDatum(11));
  const char def[16] = {};
  auto* list = new ListHdr(DT_POINT, def, 16);
  list->SetGrowStep(ListHdr::kMeshGrowStep);
  list->GrowTo(3);
  // The list holds one counted record and the table two, so live is 3 before cloning.
  PushScratch(list->ScratchHead(), new CountedScratch(7, 70, &live));
  t.Exchange(3, list);
  PushScratch(t.ScratchHead(), new CountedScratch(2, 20, &live));
  PushScratch(t.ScratchHead(), new CountedScratch(1, 10, &live));
  t.Exchange(4, new Datum(DT_STR, 0));  // no payload

  NodeHdr* copy = t.Clone();
  auto* ct = static_cast<NodeTab*>(copy);
  EXPECT_EQ(ct->Count(), 20);
  EXPECT_EQ(ct->Capacity(), 20);
  EXPECT_EQ(ct->At(0), nullptr);
  EXPECT_EQ(IntOf(ct->At(1)), 11);
  EXPECT_NE(ct->At(1), t.At(1));
  auto* cl = static_cast<ListHdr*>(ct->At(3));
  EXPECT_EQ(cl->Count(), 3);
  EXPECT_EQ(cl->Capacity(), 3);
  EXPECT_EQ(cl->GrowStep(), 32);
  EXPECT_EQ(static_cast<Datum*>(ct->At(4))->Payload(), nullptr);
  // Cloning copied all three scratch records: 3 + 3.
  EXPECT_EQ(live, 6);
  NodeScratch* s = *ct->ScratchHead();
  // The head is kind 1, pushed last, then kind 2, so the clone keeps the chain in order.
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, 1);
  ASSERT_NE(s->next, nullptr);
  EXPECT_EQ(s->next->kind, 2);
  EXPECT_EQ(FindScratchKind(*cl->ScratchHead(), 7)->value, 70);
  // The estimates equal each other although the clone's capacity is tighter, which agrees with the
  // table being sized by slot count in the test below.
  EXPECT_EQ(copy->MemSize(), t.MemSize());
  delete copy;
  // Deleting the cloned table freed its own two records and the one on the list it holds.
  EXPECT_EQ(live, 3);
}

TEST(NodeTreeTest, MemSizeEstimates) {
  const char def[16] = {};
  Datum d(DT_TRACKERKEY, 12);
  ListHdr empty_list(DT_POINT, def, 16);
  NodeTab empty_table;
  // The figures fit a datum as 40 plus its payload (12 gives 52, 4 gives 44), an empty list as 80
  // plus one 16-byte element, and an empty table as 48 plus 8 per slot.
  EXPECT_EQ(d.MemSize(), 52u);
  EXPECT_EQ(empty_list.MemSize(), 96u);
  EXPECT_EQ(empty_table.MemSize(), 48u);
  EXPECT_EQ(d.ScratchHead(), nullptr);

  NodeTab t;
  t.GrowTo(3);                 // 48 + 24
  t.Exchange(0, IntDatum(1));  // 44
  auto* l = new ListHdr(DT_POINT, def, 16);
  l->GrowTo(2);                                          // 3 x 16 + 80
  PushScratch(l->ScratchHead(), new NodeScratch(1, 1));  // 24
  t.Exchange(2, l);
  EXPECT_EQ(t.MemSize(), 48u + 24u + 44u + 128u + 24u);
}

TEST(NodeTreeTest, ScratchChainsPushFindUnlinkAndFree) {
  int live = 0;
  NodeScratch* head = nullptr;
  auto* a = new CountedScratch(5, 1, &live);
  auto* b = new CountedScratch(5, 2, &live);
  auto* c = new CountedScratch(6, 3, &live);
  // Each push goes to the head, so the chain reads c, b, a.
  PushScratch(&head, a);
  PushScratch(&head, b);
  PushScratch(&head, c);
  EXPECT_EQ(FindScratchKind(head, 5), b);  // the first from the head
  EXPECT_EQ(FindScratchKind(head, 9), nullptr);
  // Unlinking also frees the record, as the drop in live shows.
  EXPECT_TRUE(UnlinkScratch(&head, b));
  EXPECT_EQ(live, 2);
  CountedScratch stranger(5, 0, &live);
  // A record not in the chain is neither unlinked nor freed.
  EXPECT_FALSE(UnlinkScratch(&head, &stranger));
  EXPECT_EQ(FindScratchKind(head, 5), a);
  FreeScratchList(&head);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(live, 1);  // only the stranger
}

TEST(DatumTypesTest, FixedSizesOfThePayloadTypes) {
  // static_assert makes these lookups compile-time constants.
  static_assert(DatumFixedSize(DT_INT) == 4 && DatumFixedSize(DT_DBL) == 8);
  static_assert(DatumFixedSize(DT_TRANSFORM) == 96 && DatumFixedSize(DT_OLDXFORMKEY) == 104);
  static_assert(DatumFixedSize(DT_FACE) == 16 && DatumFixedSize(DT_POINT) == 16);
  static_assert(DatumFixedSize(DT_COARSECOEF) == 168 && DatumFixedSize(DT_AREALMAP) == 1572);
  static_assert(DatumFixedSize(DT_GENKEY) == 32 && DatumFixedSize(DT_TRIPLELINK) == 32);
  static_assert(DatumFixedSize(DT_LONGID) == 8 && DatumFixedSize(DT_HEXKEY) == 56);
  const DatumType variable_sizes[] = {DT_NUL,      DT_NOD,       DT_LIS,      DT_STR,
                                      DT_UNUSED14, DT_KEYSELECT, DT_INTARRAY, DT_TEXTURE,
                                      DT_TEXALPHA, 36,           -1};
  for (DatumType variable : variable_sizes) EXPECT_EQ(DatumFixedSize(variable), 0) << variable;
}

}  // namespace
}  // namespace molt
