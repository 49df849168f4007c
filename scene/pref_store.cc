/*
 * Holds the single preference store in a file-local pointer and wraps its typed reads and writes.
 * InstallPrefStore swaps that pointer, hands the new store to the tree-file writer and only then
 * deletes the old one. Every other function reads the pointer and does nothing, or returns a zero
 * value, when it is null. Each setter brackets its Set between SuppressUndo and EndUndoSuppress,
 * so a preference change leaves no undo record. UndoLimitsFromPrefs copies up to four int
 * preferences into an UndoLimits, and ApplyPrefUndoLimits hands them to another store.
 */
#include "scene/pref_store.h"

#include <cstring>

#include "scene/datum_types.h"
#include "scene/store_text.h"
#include "scene/tree_file.h"

namespace molt {
namespace {

// Owned here; released only by InstallPrefStore and DestroyPrefStore.
SceneStore* pref_store = nullptr;

}  // namespace

SceneStore* PrefStore() { return pref_store; }

void InstallPrefStore(std::unique_ptr<SceneStore> store) {
  // Installing the store that is already current must not delete it: release() drops the
  // unique_ptr's ownership so its destructor leaves the live store alone.
  if (store && store.get() == pref_store) {
    store.release();  // already installed
    return;
  }
  SceneStore* old = pref_store;
  pref_store = store.release();
  // The tree-file writer is pointed at the new store before the old one is deleted.
  SetTreeFilePreferences(pref_store);
  delete old;
}

void DestroyPrefStore() { InstallPrefStore(nullptr); }

int32_t PrefInt(int32_t number) {
  int32_t value = 0;
  if (pref_store) pref_store->Get(DT_INT, &value, 4, number);
  return value;
}

double PrefDouble(int32_t number) {
  double value = 0;
  if (pref_store) pref_store->Get(DT_DBL, &value, 8, number);
  return value;
}

StringBuf PrefText(int32_t number) {
  StringBuf text;
  if (pref_store) GetStoreText(*pref_store, &text, number);
  return text;
}

void SetPrefInt(int32_t number, int32_t value) {
  if (!pref_store) return;
  pref_store->SuppressUndo();
  pref_store->Set(DT_INT, &value, 4, number);
  pref_store->EndUndoSuppress();
}

void SetPrefDouble(int32_t number, double value) {
  if (!pref_store) return;
  pref_store->SuppressUndo();
  pref_store->Set(DT_DBL, &value, 8, number);
  pref_store->EndUndoSuppress();
}

void SetPrefText(int32_t number, const char* text) {
  if (!pref_store) return;
  pref_store->SuppressUndo();
  SetStoreText(*pref_store, text ? text : "", number);
  pref_store->EndUndoSuppress();
}

UndoLimits UndoLimitsFromPrefs(const SceneStore& prefs) {
  UndoLimits limits;
  struct Field {
    int32_t number;
    int32_t* value;
  };
  const Field fields[] = {{24, &limits.max_units},
                          {347, &limits.min_units},
                          {348, &limits.memory_mb},
                          {349, &limits.overage_mb}};
  for (const Field& f : fields) {
    // Type and length are checked first, so a preference of another type or size leaves that
    // UndoLimits field at its built-in value.
    if (prefs.GetSafeType(f.number) == DT_INT && prefs.GetLen(f.number) == 4) {
      prefs.Get(DT_INT, f.value, 4, f.number);
    }
  }
  return limits;
}

void ApplyPrefUndoLimits(SceneStore& store) {
  if (pref_store) store.SetUndoLimits(UndoLimitsFromPrefs(*pref_store));
}

}  // namespace molt
