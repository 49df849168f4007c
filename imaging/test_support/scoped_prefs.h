// A small preference store for imaging tests: the colour list and the few preferences that
// imaging code reads, installed for the lifetime of the object and removed afterwards.
#pragma once

#include <cstring>
#include <memory>

#include "scene/color_table.h"
#include "scene/datum_types.h"
#include "scene/pref_globals.h"
#include "scene/pref_store.h"

namespace molt {

class ScopedPrefs {
 public:
  ScopedPrefs() {
    auto store = std::make_unique<SceneStore>();
    store->SuppressUndo();
    const int32_t zero = 0;
    store->NewList(DT_INT, &zero, 4, 0);
    for (const ColorTableRow& row : kColorTable) store->Set(DT_INT, &row.color, 4, 0, row.number);
    store->EndUndoSuppress();
    InstallPrefStore(std::move(store));
    // What CachePreferenceGlobals reads, then what imaging reads.
    for (int32_t number :
         {21, 47, 70, 191, 102, 195, 207, 213, 214, 215, 112, 295, 324, 325, 363, 381})
      SetInt(number, 0);
    SetDouble(116, 1.0);         // maxcache, GB
    SetDouble(327, 24.0);        // defaultFPS
    SetText(234, "_alpha.png");  // alphaSuffix
    SetInt(434, 12);             // readsInFlight
    SetInt(435, 12);             // framesInFlight
    SetInt(485, 1);              // keepMissingRez
    CachePreferenceGlobals();
  }
  ~ScopedPrefs() {
    DestroyPrefStore();
    CachePreferenceGlobals();
  }
  ScopedPrefs(const ScopedPrefs&) = delete;
  ScopedPrefs& operator=(const ScopedPrefs&) = delete;

  void SetColor(int32_t number, int32_t color) {
    SceneStore* store = PrefStore();
    store->SuppressUndo();
    store->Set(DT_INT, &color, 4, 0, number);
    store->EndUndoSuppress();
  }
  void SetInt(int32_t number, int32_t value) { Put(DT_INT, &value, 4, number); }
  void SetDouble(int32_t number, double value) { Put(DT_DBL, &value, 8, number); }
  void SetText(int32_t number, const char* text) {
    Put(DT_STR, text, static_cast<int32_t>(strlen(text)) + 1, number);
  }

 private:
  static void Put(int32_t type, const void* value, int32_t len, int32_t number) {
    SceneStore* store = PrefStore();
    store->SuppressUndo();
    store->Set(type, value, len, number);
    store->EndUndoSuppress();
  }
};

}  // namespace molt
