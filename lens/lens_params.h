// The lens-parameter channels in the scene store: resetting them to their defaults, and fast
// per-frame reading of an animated camera lens.
//
// A parameter channel is a key list (GenKey elements) whose default element holds the
// parameter's default {value, 0, 0, frame -1, key type 1}, so that a channel without keys
// reads as the default. Camera channels are object attributes 140 + i; shot and preset
// channels are attributes 160 + i. Every change goes through the store's undoable operations
// and so joins the caller's undo hold.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graph/key_channels.h"
#include "scene/scene_store.h"

namespace molt {

// Modes of ResetLensParams.
inline constexpr int kLensResetChanged = 0;     // only channels that differ from their defaults
inline constexpr int kLensResetAll = 1;         // every channel
inline constexpr int kLensResetCalculated = 2;  // camera channels the solver computes (mode 1-3)

// Puts a scalar key channel back to a constant: replaces the node at (node kind, item,
// attribute) by an empty key list whose default key holds `value`, and returns 1. Without
// `force`, a channel that already is a key list with that default value is left alone (no
// undo record) and the result is 0.
int ResetKeyChannel(int force, SceneStore& store, double value, int node_kind, int item,
                    int attribute);

// Resets the lens channels of an item for a lens kind: each parameter's channel at
// first_attribute + i (in mode kLensResetCalculated on OBJECT rows only the parameters whose
// solve mode, object attribute 139, is 1 to 3), then empties every slot after the last
// parameter up to first_attribute + 127 that holds a node or lies beyond the item's table.
// Returns the number of slots changed: 0 when everything already was at its defaults.
int32_t ResetLensParams(SceneStore& store, uint32_t kind, int node_kind, int item,
                        int first_attribute, int mode);

// Replaces camera attribute 140 + i by a new empty key list whose default holds the default of
// parameter i of the camera's lens kind (object attribute 138).
void ResetLensParamChannel(SceneStore& store, int i, int camera);

// Per-frame access to an animated camera lens: one bound key-channel view per parameter of the
// kind. Worth holding only while the lens parameters carry keys; otherwise read the lens once.
class LensParamTracks {
 public:
  // Binds track i to (OBJECT, camera, 140 + i) for every parameter of the kind; the channels
  // must exist.
  void Open(SceneStore& store, uint32_t kind, int camera);
  int32_t kind() const { return kind_; }
  int32_t count() const { return static_cast<int32_t>(tracks_.size()); }
  // The value of parameter i at the frame.
  double Eval(int32_t i, int frame) { return tracks_[i]->Eval1(frame); }
  // Writes every parameter at the frame into params[0 .. count).
  void EvalAll(int frame, double* params);

 private:
  SceneStore* store_ = nullptr;
  int32_t kind_ = 0;
  std::vector<std::unique_ptr<GenKeyTrack>> tracks_;
};

}  // namespace molt
