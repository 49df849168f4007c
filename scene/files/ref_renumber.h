// Renumbering of references when the rows of another scene are appended to the open one.
// Items refer to each other by row index (a tracker's object, an object's shot, selection
// lists, mesh vertex links) and by unique id. The appended rows get fresh ids, every id that
// refers to them follows, every index they hold is shifted past the rows already there, and
// after the rows were put back in id order every index is mapped to its row's final position,
// dangling list entries removed.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/unique_id.h"

namespace molt {

class SceneStore;

// The numbering of one node kind.
struct UidMap {
  int32_t kind = -1;
  int32_t id_attr = -1;
  int32_t base = 0;              // ids registered before the most recent registration
  std::vector<UniqueId> ids;     // every registered row, in registration order
  std::vector<int32_t> forward;  // rows of the most recent registration: new combined index
  std::vector<UniqueId> survivors;
  std::vector<int32_t> final_index;  // per registered row: position of its id in survivors

  // Appends the ids of the store's rows of this kind; with `fresh` the rows first get fresh
  // ids (in row order), and every reference to the old ids in the store follows.
  void Register(SceneStore& store, bool fresh);
  // Sorts the survivors, drops duplicates and builds final_index.
  void Sort();
};

class RefRenumber {
 public:
  static constexpr int kRegister = 0;       // record the rows' ids
  static constexpr int kFreshAndShift = 2;  // fresh ids, and indices shifted by the registered rows
  static constexpr int kFinish = 3;         // indices mapped to final positions

  RefRenumber();
  // Mode kRegister, kFreshAndShift or kFinish; another mode is a failed check.
  void Apply(SceneStore& store, int mode);
  // The map of a node kind; null for kinds without ids.
  UidMap* Map(int32_t kind) {
    return kind >= 0 && kind < 16 && maps_[kind].kind >= 0 ? &maps_[kind] : nullptr;
  }

 private:
  void Walk(SceneStore& store, bool final_walk);

  UidMap maps_[16];
};

// Replaces every id found in `old_ids` (ascending) by the id at the same position of `new_ids`
// throughout the store's tree: 64-bit id datums and list elements, and the ids at the start of
// blips.
void RenumberUids(SceneStore& store, const std::vector<UniqueId>& old_ids,
                  const std::vector<UniqueId>& new_ids);

}  // namespace molt
