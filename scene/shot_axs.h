// ShotAxs: the shot-access facet of the scene document. It groups the operations on shots and
// on the scene's own attributes (node kind SCENE) and reaches the document's store through
// the facet; the operations that copy settings between the scene and the preferences also
// reach the program's preference store (preference n at path (n)).
//
// Every change goes through the store's operations, so it makes undo records: callers bracket
// the changes in an undo unit or raise the store's no-undo counter.
#pragma once

#include <cstdint>

#include "foundation/tab.h"
#include "scene/key_selection.h"
#include "scene/scene_store.h"
#include "scene/unique_id.h"

namespace molt {

// Bits of ShotAxs::SceneSettingsFromPrefs.
inline constexpr int kSettingsPerspective = 1;  // perspective values and big vertex size
inline constexpr int kSettingsStereo = 2;       // interocular and vergence distances
inline constexpr int kSettingsSmallVertex = 4;  // small vertex size
inline constexpr int kSettingsAll = 7;

class ShotAxs {
 public:
  // The document's scene store and the preference store; neither is owned.
  ShotAxs(SceneStore* scene, SceneStore* prefs) : scene_(scene), prefs_(prefs) {}

  SceneStore& scene() const { return *scene_; }
  SceneStore& prefs() const { return *prefs_; }

  // ---- The scene's own attributes (scene_attributes.cc)

  UniqueId SceneUid() const;
  // The current local and universal time into the creation stamp (non-zero flag) or the
  // last-write stamp, as "2023-04-18T21:33:25 (2023-04-19T04:33:25GMT)".
  void StampSceneTime(int creation);
  int32_t OnlySelectedFlag() const;
  void SetOnlySelectedFlag(int32_t value);
  int32_t RunTextureFlag() const;
  void SetRunTextureFlag(int32_t value);
  void SetWholeAffectsMeshes(int32_t value);
  // The mesh being edited (negative for none) into *out; returns out.
  int32_t* EditMesh(int32_t* out) const;
  // Fine-tune settings from and to their preferences.
  void FineTuneFromPrefs();
  void FineTuneToPrefs();
  // Appends an extra point holding only a new unique id; returns its row.
  int32_t NewExtraPoint();
  void DeleteExtraPoint(int32_t index);

  // Perspective-view values: the scene's absolute value when it is not 0, else the relative
  // preference times the world size.
  double PerspNear(double world_size) const;
  double PerspFar(double world_size) const;
  double PerspTrkSize(double world_size) const;
  double PerspKeySize(double world_size) const;
  double PerspCamSize(double world_size) const;
  double PerspObjSize(double world_size) const;
  double PerspLiteSize(double world_size) const;
  double PerspOrbit(double world_size) const;

  // Perspective values relative again, vertex sizes from the preferences, default stereo
  // distances.
  void SceneSettingsDefaults();
  // Copies the preference groups chosen by kSettings* bits into the scene.
  void SceneSettingsFromPrefs(int flags);
  // Makes the scene's settings the preferences. The caller asks the user first and raises the
  // preference store's no-undo counter around the call.
  void SceneSettingsToPrefs();
  void HoldDefaults();
  // Stores the hierarchy tracking direction and re-derives every object's hierarchy channels
  // for it; nothing happens when the scene already has that direction.
  void SetGeoHDirection(int32_t direction);

  // ---- The key selection, SCENE_KEYSEL (key_selection.cc)

  // Deletes every entry.
  void ClearKeySelection();
  // Adds the frames (ascending, no duplicates) to the channel's selection (add non-zero), or
  // removes them from it. An entry is created at its place when adding to a channel without
  // one, and deleted when it loses its last frame.
  void SelectKeys(const ChannelKey& key, const Tab<int32_t>& frames, int add);
  // 1 when the channel has an entry: *index its slot, *frames its frames. Otherwise 0, *index
  // the slot where it would be inserted and *frames empty. index may be null.
  int FindKeySelection(const ChannelKey& key, Tab<int32_t>* frames, int32_t* index) const;
  // Decodes entry `slot` into its channel key and frames.
  void ReadKeySelection(int32_t slot, ChannelKey* key, Tab<int32_t>* frames) const;
  // Encodes the key and frames into entry `slot` (a new datum).
  void WriteKeySelection(int32_t slot, const ChannelKey& key, const Tab<int32_t>& frames);

 private:
  double Persp(int index, double world_size) const;

  SceneStore* scene_;
  SceneStore* prefs_;
};

}  // namespace molt
