/*
 * Carries out the reference renumbering of a merge through RefRenumber::Apply on one RefRenumber.
 * kRegister records a store's row ids per kind. kFreshAndShift registers a further store's rows
 * under fresh ids, rewrites every id referring to them and shifts stored row indices by the rows
 * registered before. kFinish ranks each registered id among the survivors and rewrites indices to
 * those ranks. Ids are rewritten by a walk of the whole tree in RenumberNode; indices are
 * rewritten only where the table kIndexRefs names a stored row index, walked by IndexWalk. base
 * and forward depend on the registrations running in that order.
 */
#include "scene/files/ref_renumber.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "scene/scene_store.h"
#include "scene/store_check.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// A path step standing for every row or element at that level; -1 ends a path.
constexpr int kEvery = -2;

// Kinds with unique ids and the attribute that holds a row's id.
constexpr std::pair<int32_t, int32_t> kIdAttrs[] = {{1, 105}, {2, 16},  {3, 58}, {4, 53},
                                                    {5, 2},   {6, 8},   {8, 7},  {10, 3},
                                                    {11, 16}, {12, 16}, {14, 2}, {15, 0}};

// Every stored row index: the map whose numbering it follows (0: a record whose fields follow
// fixed maps) and its path, -2 standing for every index of that level.
struct IndexRef {
  // map picks the UidMap for a plain integer found at the path. Link and blip values ignore it and
  // always use maps 1, 2 and 3 for shot, tracker and object.
  int32_t map, kind, a0, a1, a2;
};
// Walked in this order. A path ends at its first -1, so {3, 4, kEvery, 1, -1} reaches attribute 1
// of every row of kind 4 and renumbers it with map 3.
constexpr IndexRef kIndexRefs[] = {{3, 0, 6, -1, -1},
                                   {8, 0, 10, -1, -1},
                                   {4, 0, 12, -1, -1},
                                   {4, 0, 63, kEvery, -1},
                                   {8, 1, kEvery, 9, kEvery},
                                   {3, 2, kEvery, 13, -1},
                                   {2, 2, kEvery, 24, -1},
                                   {3, 3, kEvery, 1, -1},
                                   {1, 3, kEvery, 2, -1},
                                   {2, 3, kEvery, 8, kEvery},
                                   {3, 3, kEvery, 51, -1},
                                   {3, 4, kEvery, 1, -1},
                                   {3, 4, kEvery, 21, -1},
                                   {1, 4, kEvery, 40, -1},
                                   {0, 4, kEvery, 44, kEvery},
                                   {0, 4, kEvery, 51, kEvery},
                                   {2, 6, kEvery, 3, -1},
                                   {2, 6, kEvery, 4, -1},
                                   {0, 7, kEvery, kEvery, kEvery},
                                   {3, 8, kEvery, 1, -1},
                                   {1, 8, kEvery, 2, -1},
                                   {1, 10, kEvery, 0, -1},
                                   {3, 11, kEvery, 2, -1},
                                   {11, 12, kEvery, 0, -1},
                                   {3, 12, kEvery, 1, -1}};

// Binary search over pairs sorted by old id: pairing the id with INT64_MIN lands on the first pair
// of that old id, so when an old id occurs more than once the smallest new id wins. Ids not in the
// map are left as they are. The 8 bytes are moved with memcpy, which puts no alignment demand on
// the element.
void ReplaceId(const std::vector<std::pair<UniqueId, UniqueId>>& map, uint8_t* at) {
  UniqueId id;
  std::memcpy(&id, at, 8);
  const auto it = std::lower_bound(map.begin(), map.end(), std::make_pair(id, INT64_MIN));
  if (it != map.end() && it->first == id) std::memcpy(at, &it->second, 8);
}

// Recurses through every table. In lists of 64-bit ids or blips with elements of at least 8 bytes,
// the first 8 bytes of each element are treated as an id; among single datums only 64-bit ids of
// length 8 are rewritten.
void RenumberNode(NodeHdr* node, const std::vector<std::pair<UniqueId, UniqueId>>& map) {
  if (!node) return;
  if (auto* table = dynamic_cast<NodeTab*>(node)) {
    for (int32_t i = 0; i < table->Count(); ++i) RenumberNode(table->Slots()[i], map);
  } else if (auto* list = dynamic_cast<ListHdr*>(node)) {
    const int32_t len = list->Elem_Len();
    if ((list->Elem_Type() != DT_LONGID && list->Elem_Type() != DT_BLIP) || len < 8) return;
    for (int32_t i = 0; i < list->Count(); ++i) ReplaceId(map, list->Data() + int64_t{i} * len);
  } else if (auto* datum = dynamic_cast<Datum*>(node)) {
    if (datum->Type() == DT_LONGID && datum->Elem_Len() == 8) ReplaceId(map, datum->Payload());
  }
}

// Expands one IndexRef path against the store's actual counts and rewrites each value it reaches.
// One walk object serves every entry of kIndexRefs, with map_ set anew for each entry.
class IndexWalk {
 public:
  IndexWalk(SceneStore& store, UidMap* maps, bool final_walk)
      : s_(store), maps_(maps), final_(final_walk) {}

  void Run(const IndexRef& ref) {
    int path[4] = {ref.kind, ref.a0, ref.a1, ref.a2};
    map_ = ref.map;
    Expand(path, 1, false);
  }

 private:
  // Negative values mean no row and pass through unchanged. A shift walk maps through forward:
  // with 5 rows registered before and 3 now, indices 0..2 become 5..7. The final walk maps through
  // final_index. An index past either table gives -1.
  int32_t MapIndex(int32_t kind, int32_t v) const {
    if (v < 0) return v;
    const UidMap& m = maps_[kind];
    if (final_) return v < static_cast<int32_t>(m.final_index.size()) ? m.final_index[v] : -1;
    return v < static_cast<int32_t>(m.forward.size()) ? m.forward[v] : -1;
  }

  // path[0 .. level) is concrete; the node there is a table (or, at the last level, a list).
  void Expand(int* path, int level, bool wildcard) {
    // A path ends at level 4 or at its first -1; the levels filled so far are the address handed
    // to Visit.
    if (level == 4 || path[level] == -1) {
      Visit(path, level, wildcard);
      return;
    }
    const int32_t type =
        s_.GetSafeType(path[0], level > 1 ? path[1] : -1, level > 2 ? path[2] : -1);
    if (path[level] != kEvery) {
      // A concrete step is followed only into a table, or into a list when it is the last step;
      // any other node ends the path without change.
      if (type != DT_NOD && !(type == DT_LIS && (level == 3 || path[level + 1] == -1))) return;
      Expand(path, level + 1, false);
      return;
    }
    if (type != DT_NOD && !(type == DT_LIS && (level == 3 || path[level + 1] == -1))) return;
    const int32_t n = s_.GetCount(path[0], level > 1 ? path[1] : -1, level > 2 ? path[2] : -1);
    // Elements are visited from last to first, so deleting one in the final walk leaves the
    // positions still to be visited where they were.
    for (int32_t i = n - 1; i >= 0; --i) {
      int copy[4] = {path[0], path[1], path[2], path[3]};
      copy[level] = i;
      // wildcard tells only whether this last step was kEvery; a later concrete step clears it. So
      // only values that are themselves elements of an expanded level can be removed.
      Expand(copy, level + 1, true);
    }
  }

  void Visit(const int* p, int level, bool wildcard) {
    const int a0 = p[0], a1 = level > 1 ? p[1] : -1, a2 = level > 2 ? p[2] : -1,
              a3 = level > 3 ? p[3] : -1;
    const int32_t type = s_.GetSafeType(a0, a1, a2, a3);
    // In the final walk, an index whose row did not survive removes its element when it was
    // reached through kEvery, and is stored as -1 when it was reached by a fixed path. Example:
    // with final_index {0, -1, 1}, 2 becomes 1 and a list entry holding 1 is removed.
    if (type == DT_INT) {
      const int32_t v = GetStoreInt(s_, a0, a1, a2, a3);
      const int32_t now = MapIndex(map_, v);
      if (final_ && now < 0 && wildcard)
        Remove(a0, a1, a2, a3, level);
      else if (now != v)
        SetStoreInt(s_, now, a0, a1, a2, a3);
    } else if (type == DT_VTXTRKLINK || type == DT_TRIPLELINK) {
      // A DT_VTXTRKLINK is 12 bytes with the shot in r[0] and the tracker in r[2]. A DT_TRIPLELINK
      // is 32 bytes with the tracker in r[0] and the shot in r[1]. r holds 32 bytes for either.
      int32_t r[8] = {};
      const int32_t len = type == DT_VTXTRKLINK ? 12 : 32;
      s_.Get(type, r, len, a0, a1, a2, a3);
      int32_t* shot = type == DT_VTXTRKLINK ? &r[0] : &r[1];
      int32_t* tracker = type == DT_VTXTRKLINK ? &r[2] : &r[0];
      const int32_t s0 = *shot, t0 = *tracker;
      *shot = MapIndex(1, s0);
      *tracker = MapIndex(2, t0);
      // A link is removed only when a part that pointed at a row lost it; parts that were already
      // negative do not count.
      if (final_ && wildcard && ((s0 >= 0 && *shot < 0) || (t0 >= 0 && *tracker < 0)))
        Remove(a0, a1, a2, a3, level);
      else if (*shot != s0 || *tracker != t0)
        s_.Set(type, r, len, a0, a1, a2, a3);
    } else if (type == DT_BLIP) {
      uint8_t blip[32];
      s_.Get(DT_BLIP, blip, 32, a0, a1, a2, a3);
      int16_t object;
      // The object index is the 16-bit value at byte 30, and a negative one means no object and is
      // kept. The blip is rewritten but never removed, so a lost object leaves -1 there.
      std::memcpy(&object, blip + 30, 2);
      if (object < 0) return;
      const int32_t now = MapIndex(3, object);
      if (now == object) return;
      const auto stored = static_cast<int16_t>(now);
      std::memcpy(blip + 30, &stored, 2);
      s_.Set(DT_BLIP, blip, 32, a0, a1, a2, a3);
    }
  }

  void Remove(int a0, int a1, int a2, int a3, int level) {
    if (level == 4)
      s_.Delete(1, a0, a1, a2, a3);
    else if (level == 3)
      s_.Delete(1, a0, a1, a2);
    else
      s_.Delete(1, a0, a1);
  }

  SceneStore& s_;
  UidMap* maps_;
  bool final_;
  int32_t map_ = 0;
};

}  // namespace

// Pairs are formed up to the shorter list and sorted so that ReplaceId can search them.
void RenumberUids(SceneStore& store, const std::vector<UniqueId>& old_ids,
                  const std::vector<UniqueId>& new_ids) {
  std::vector<std::pair<UniqueId, UniqueId>> map;
  for (size_t i = 0; i < old_ids.size() && i < new_ids.size(); ++i)
    map.emplace_back(old_ids[i], new_ids[i]);
  std::sort(map.begin(), map.end());
  RenumberNode(store.Root(), map);
}

void UidMap::Register(SceneStore& store, bool fresh) {
  // base counts the ids already registered, so this registration's rows take the combined indices
  // base to base + n - 1 in forward.
  base = static_cast<int32_t>(ids.size());
  const int32_t n = RowCount(store, kind);
  forward.clear();
  std::vector<UniqueId> old_ids, new_ids;
  for (int32_t i = 0; i < n; ++i) {
    old_ids.push_back(SafeStoreId(store, 0, kind, i, id_attr));
    forward.push_back(base + i);
  }
  // Without fresh ids the stored ids are only recorded, and the store is not changed.
  if (!fresh) {
    ids.insert(ids.end(), old_ids.begin(), old_ids.end());
    return;
  }
  for (int32_t i = 0; i < n; ++i) new_ids.push_back(NewUniqueId());
  // Rows that shared an id (or had none) map to one new id; each row's own id is then set.
  RenumberUids(store, old_ids, new_ids);
  for (int32_t i = 0; i < n; ++i) {
    // Rows that are not tables are skipped here, but their new id is still appended, which keeps
    // ids in row order. An id attribute of another type is cleared first, so the new id goes into
    // an empty or 64-bit id slot.
    if (store.GetSafeType(kind, i) != DT_NOD) continue;
    const int32_t have = store.GetSafeType(kind, i, id_attr);
    if (have != DT_NUL && have != DT_LONGID) store.PutNode(nullptr, kind, i, id_attr);
    SetStoreId(store, new_ids[i], kind, i, id_attr);
  }
  ids.insert(ids.end(), new_ids.begin(), new_ids.end());
}

void UidMap::Sort() {
  // After sorting and dropping duplicates, a survivor's position is its final index. With ids {A,
  // B, C}, survivors {C, A} and A < C, final_index becomes {0, -1, 1}.
  std::sort(survivors.begin(), survivors.end());
  survivors.erase(std::unique(survivors.begin(), survivors.end()), survivors.end());
  final_index.assign(ids.size(), -1);
  for (size_t r = 0; r < ids.size(); ++r) {
    const auto it = std::lower_bound(survivors.begin(), survivors.end(), ids[r]);
    if (it != survivors.end() && *it == ids[r])
      final_index[r] = static_cast<int32_t>(it - survivors.begin());
  }
}

RefRenumber::RefRenumber() {
  // Maps are indexed by node kind. Kinds absent from kIdAttrs keep kind -1, so Map returns null
  // for them and Apply skips them.
  for (const auto& [kind, attr] : kIdAttrs) {
    maps_[kind].kind = kind;
    maps_[kind].id_attr = attr;
  }
}

void RefRenumber::Apply(SceneStore& store, int mode) {
  switch (mode) {
    case kRegister:
      for (UidMap& m : maps_)
        if (m.kind >= 0) m.Register(store, false);
      return;
    case kFreshAndShift:
      for (UidMap& m : maps_)
        if (m.kind >= 0) m.Register(store, true);
      // The shift walk runs only after every kind is registered, so references from one kind into
      // another already see that kind's forward table.
      Walk(store, false);
      return;
    case kFinish:
      for (UidMap& m : maps_)
        if (m.kind >= 0) m.Sort();
      // Likewise, every final_index is built before any index is rewritten.
      Walk(store, true);
      return;
    default:
      MOLT_CHECK_SOURCE_TEXT("merge", false, "0");
  }
}

void RefRenumber::Walk(SceneStore& store, bool final_walk) {
  IndexWalk walk(store, maps_, final_walk);
  for (const IndexRef& ref : kIndexRefs) walk.Run(ref);
}

}  // namespace molt
