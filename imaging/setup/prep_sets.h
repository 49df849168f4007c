// Preprocessor presets ("prepsets"): rows of node kind PREPSET that belong to a shot, carry
// copies of the shot's preprocessor attributes at the shot's attribute numbers, and say which
// groups of them they govern. Stored into from the shot, applied back by groups, marked active
// and selected, and saved to and merged from prepset files (scene-format files whose node kind
// PREPSET holds the rows). Undo bracketing is the caller's, except in SavePrepSetFile.
#pragma once

#include <cstdint>

#include "scene/scene_store.h"

namespace molt {

class ShotRuntimeTable;

// Attributes of a prepset row besides the shot's own.
enum PrepSetAttr : int32_t {
  PREPSET_SHOT = 0,
  PREPSET_NAME = 1,
  PREPSET_ACTIVE = 2,
  kPrepSetUniqueId = 3,
  kPrepSetAffects = 4,
  kPrepSetKind = 5,
  kPrepSetDescription = 6,
  kPrepSetSelected = 7,
};

// Group bits of kPrepSetAffects.
enum PrepSetGroup : int32_t {
  kPrepResolution = 1,
  kPrepColor = 2,
  kPrepBlur = 4,
  kPrepLens = 8,
  kPrepStabilization = 16,
  kPrepRegion = 32,
};

class PrepSets {
 public:
  PrepSets(SceneStore& scene, const ShotRuntimeTable& runtimes) : scene_(scene), runtimes_(runtimes) {}

  int32_t NewPrepSet(int32_t shot, const char* name);
  void DeletePrepSet(int32_t index);
  int32_t ActivePrepSet(int32_t shot) const;
  void SetActivePrepSet(int32_t shot, int32_t index);
  void ClearPrepSetSelection(int32_t shot);
  // The first row other than `skip` of this shot (any shot when shot < 0) with the name.
  int32_t FindPrepSetByName(int32_t shot, const char* name, int32_t skip) const;
  void StorePrepSet(int32_t shot, int32_t index);
  void ApplyPrepSet(int32_t shot, int32_t index);
  // Merges the file's presets (see the file's comment); the number of rows in the file, or -1
  // when it cannot be read.
  int32_t LoadPrepSetFile(int32_t shot, int32_t kind, const char* path);
  // Saves the shot's presets chosen by selector (-1 the selected ones, -2 all, else those of
  // that kind); the number saved, or -1 when the file cannot be written. No path: only counts.
  int32_t SavePrepSetFile(int32_t shot, int32_t selector, const char* path);

  int32_t Count() const { return scene_.GetCount(PREPSET); }

 private:
  int32_t RowInt(int32_t row, int32_t attr, int32_t fallback) const;
  bool RowName(int32_t row, const char* name) const;
  void Upgrade(int32_t row);

  SceneStore& scene_;
  const ShotRuntimeTable& runtimes_;
};

}  // namespace molt
