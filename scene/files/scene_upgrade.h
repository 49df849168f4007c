// Bringing a scene written by an older release up to the current attribute layout. Every
// release appends attributes at the end of an item's table, so a table of at most N slots
// lacks attribute N and everything after it: each step tests the slot count (taken afresh
// before the step) and fills in what is missing with its current default. A scene of the
// current release passes every step unchanged. The steps run with the store's no-undo counter
// raised (the load raises it).
#pragma once

#include <cstdint>

namespace molt {

class SceneDocument;

// What the upgrade steps need to know of the file being loaded.
struct UpgradeContext {
  double release = 0;     // the release read from the file, before any step rewrote it
  int32_t code = 0;       // its release code
  const char* path = "";  // the path being loaded
};

// The scene's own attributes (node kind 0) and the root's node tables. Returns how many
// counted steps ran.
int32_t UpgradeSceneAttributes(SceneDocument& doc, const UpgradeContext& context);

// The items of every kind, in the load's order: shots, cameras and objects, trackers, meshes,
// lights, extra points, roto splines, preprocessor presets, flexes, curves, phases, notes.
// Returns how many counted steps ran.
int32_t UpgradeSceneItems(SceneDocument& doc, const UpgradeContext& context);

// Per kind (item_upgrade_*.cc).
int32_t UpgradeShots(SceneDocument& doc, const UpgradeContext& context);
int32_t UpgradeObjects(SceneDocument& doc, const UpgradeContext& context);
int32_t UpgradeTrackers(SceneDocument& doc, const UpgradeContext& context);
int32_t UpgradeMeshes(SceneDocument& doc, const UpgradeContext& context);
int32_t UpgradeSmallItems(SceneDocument& doc, const UpgradeContext& context);

}  // namespace molt
