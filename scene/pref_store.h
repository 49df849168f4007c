// The program-wide preference store: a SceneStore of its own, separate from the scene
// document, holding preference n at root entry n (scene/pref_defaults.h lists them). It exists
// from start-up, when the preferences are read or built, until exit.
//
// Code reads a preference by number and changes it with the store's no-undo counter raised
// (the Set functions below do that); only the preferences dialog records undo in this store,
// so that its Cancel can take changes back. Code that changes preferences outside that dialog
// calls CachePreferenceGlobals (scene/pref_globals.h) afterwards.
//
// The store has no lock: it is used on the main thread, or on a remote-control connection's
// thread while the main thread is parked.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

// The preference store; null before start-up has built or read it and after exit destroyed it.
SceneStore* PrefStore();

// Makes `store` the preference store (null: none) and destroys the one it replaces, together
// with every pointer into it. The tree files written afterwards take their compression from
// the new store (preference 19).
void InstallPrefStore(std::unique_ptr<SceneStore> store);
void DestroyPrefStore();

// A preference's value. The type asked for must be the stored one (a mismatch is reported as a
// consistency failure). Without a preference store: 0, 0.0 and the empty text.
int32_t PrefInt(int32_t number);
double PrefDouble(int32_t number);
StringBuf PrefText(int32_t number);

// Sets a preference with the no-undo counter raised; nothing without a preference store.
void SetPrefInt(int32_t number, int32_t value);
void SetPrefDouble(int32_t number, double value);
void SetPrefText(int32_t number, const char* text);

// The undo limits the preferences ask for: undoLimit (24), undoMinimum (347), undoMemory (348)
// and undoOverage (349). A preference that is not an int keeps the built-in limit.
UndoLimits UndoLimitsFromPrefs(const SceneStore& prefs);
// Gives `store` (the scene document's store or the preference store itself) the undo limits of
// the preference store; nothing without one.
void ApplyPrefUndoLimits(SceneStore& store);

}  // namespace molt
