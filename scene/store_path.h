// Path walking shared by the scene store's operations (internal to the store). A path is
// kept as an array padded with -1 well past its end, so that code can always look two indices
// ahead of the one it works on.
#pragma once

#include "scene/node_tree.h"
#include "scene/store_check.h"

namespace molt {

struct StorePath {
  static constexpr int kMax = 5;
  int a[kMax + 3];

  StorePath(int a0, int a1, int a2, int a3, int a4 = -1) : a{a0, a1, a2, a3, a4, -1, -1, -1} {
    // The path ends at the first -1; whatever follows is not part of it.
    for (int i = 0; i < kMax; ++i)
      if (a[i] == -1) {
        for (int j = i + 1; j < kMax; ++j) a[j] = -1;
        break;
      }
  }
};

// Descends from the root through tables: takes slot a[p] of each table and goes on while
// another index follows and the slot holds a table. On success *np is the node in slot a[p]
// (null for an empty slot) and *pos is p. An index outside its table fails; it is reported
// unless `quiet`. The path must not be empty.
inline bool Descend(NodeTab* root, const int* a, bool quiet, NodeHdr** np_out, int* pos) {
  NodeTab* nt = root;
  for (int p = 0;; ++p) {
    const int32_t idx = a[p], cnt = nt->Count();
    if ((unsigned int)idx >= (unsigned int)cnt) {
      if (!quiet) SCENE_CHECK((unsigned int)idx < (unsigned int)cnt);
      return false;
    }
    NodeHdr* np = nt->Slots()[idx];
    if (a[p + 1] == -1 || !np || np->Type() != DT_NOD) {
      *np_out = np;
      *pos = p;
      return true;
    }
    nt = static_cast<NodeTab*>(np);
  }
}

// Walks every index of the path: each node on the way must be a table (else `text` is
// reported) and each index inside its table. Returns the node at the path (the root for the
// empty path; null for an empty slot) and sets *ok; false when a check failed.
inline NodeHdr* WalkAll(NodeTab* root, const int* a, const char* text, bool* ok) {
  NodeHdr* np = root;
  *ok = false;
  for (int p = 0; a[p] != -1; ++p) {
    if (!SCENE_CHECK_TEXT(np && np->Type() == DT_NOD, text)) return nullptr;
    auto* nt = static_cast<NodeTab*>(np);
    const int32_t idx = a[p], cnt = nt->Count();
    if (!SCENE_CHECK((unsigned int)idx < (unsigned int)cnt)) return nullptr;
    np = nt->Slots()[idx];
  }
  *ok = true;
  return np;
}

// Walks every index but the last: each node on the way must be a table (else `text` is
// reported) and each index inside its table. Returns the node in which the last index is to
// be used (null when a check failed) and sets *pos to the last index's position. The path
// must not be empty.
inline NodeHdr* WalkToLast(NodeTab* root, const int* a, const char* text, int* pos) {
  NodeHdr* np = root;
  int p = 0;
  for (; a[p + 1] != -1; ++p) {
    if (!SCENE_CHECK_TEXT(np && np->Type() == DT_NOD, text)) return nullptr;
    auto* nt = static_cast<NodeTab*>(np);
    const int32_t idx = a[p], cnt = nt->Count();
    if (!SCENE_CHECK((unsigned int)idx < (unsigned int)cnt)) return nullptr;
    np = nt->Slots()[idx];
  }
  if (!SCENE_CHECK_TEXT(np != nullptr, text)) return nullptr;
  *pos = p;
  return np;
}

// The walk of insertions, deletions and exchanges: through tables while another index
// follows; an empty slot fails "np"; a list must be followed by exactly one index (its
// element); any other node fails "np->Type() == DT_NOD". On success either *list is set with
// *idx its element, or *table with *idx its slot.
inline bool WalkToEdit(NodeTab* root, const int* a, NodeTab** table, ListHdr** list,
                       int32_t* idx_out) {
  NodeTab* nt = root;
  int p = 0;
  for (; a[p + 1] != -1; ++p) {
    const int32_t idx = a[p], cnt = nt->Count();
    if (!SCENE_CHECK((unsigned int)idx < (unsigned int)cnt)) return false;
    NodeHdr* np = nt->Slots()[idx];
    if (!SCENE_CHECK(np)) return false;
    if (np->Type() == DT_LIS) {
      const int a1 = a[p + 1], a2 = a[p + 2];
      if (!SCENE_CHECK(a1 != -1 && a2 == -1)) return false;
      *list = static_cast<ListHdr*>(np);
      *table = nullptr;
      *idx_out = a1;
      return true;
    }
    if (!SCENE_CHECK(np->Type() == DT_NOD)) return false;
    nt = static_cast<NodeTab*>(np);
  }
  *table = nt;
  *list = nullptr;
  *idx_out = a[p];
  return true;
}

}  // namespace molt
