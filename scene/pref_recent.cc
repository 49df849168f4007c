/*
 * Keeps three most-recent-first text lists in the preference store: scenes, export types and
 * scripts, each a table with its own limit preference. Adding a text removes the first
 * case-insensitive match, inserts the new text at slot 0, then trims the table to its limit, all
 * with undo suppressed. Only adding a scene writes the preferences file at once.
 */
#include "scene/pref_recent.h"

#include <strings.h>

#include "scene/datum_types.h"
#include "scene/pref_file.h"
#include "scene/pref_numbers.h"
#include "scene/pref_store.h"
#include "scene/store_text.h"

namespace molt {
namespace {

struct RecentList {
  int32_t table;
  int32_t limit_pref;
};

constexpr RecentList kScenes = {PREF_MRU, 87};
constexpr RecentList kExports = {PREF_MRUEXP, 88};
constexpr RecentList kScripts = {319, 318};

int32_t Count(const RecentList& list) {
  const SceneStore* prefs = PrefStore();
  // A missing store or an entry that is not a table counts as an empty list.
  return prefs && prefs->GetSafeType(list.table) == DT_NOD ? prefs->GetCount(list.table) : 0;
}

StringBuf At(const RecentList& list, int32_t index) {
  StringBuf text;
  if (const SceneStore* prefs = PrefStore()) GetStoreText(*prefs, &text, list.table, index);
  return text;
}

void Add(const RecentList& list, const char* new_text) {
  SceneStore* prefs = PrefStore();
  if (!prefs || !new_text) return;
  const StringBuf copy(new_text);  // the caller's text may live in the entry deleted below
  const char* text = copy.Text();
  prefs->SuppressUndo();
  // A missing or damaged entry is replaced by an empty table before use.
  if (prefs->GetSafeType(list.table) != DT_NOD) prefs->NewNodeTab(list.table);
  StringBuf entry;
  const int32_t count = prefs->GetCount(list.table);
  for (int32_t i = 0; i < count; ++i) {
    GetStoreText(*prefs, &entry, list.table, i);
    if (strcasecmp(entry.Text(), text) == 0) {
      // Only the first match is removed; the loop stops there because the deletion leaves count
      // stale.
      prefs->Delete(1, list.table, i);
      break;
    }
  }
  prefs->Insert(1, list.table, 0);
  SetStoreText(*prefs, text, list.table, 0);
  int32_t limit = PrefInt(list.limit_pref);
  if (limit < 0) limit = 0;
  const int32_t now = prefs->GetCount(list.table);
  // Example: a limit of 10 with 11 entries deletes 1 entry starting at slot 10. A negative limit
  // counts as 0, which empties the list, including the text just added.
  if (now > limit) prefs->Delete(now - limit, list.table, limit);
  prefs->EndUndoSuppress();
}

}  // namespace

int32_t RecentSceneCount() { return Count(kScenes); }
int32_t RecentExportCount() { return Count(kExports); }
int32_t RecentScriptCount() { return Count(kScripts); }

StringBuf RecentSceneAt(int32_t index) { return At(kScenes, index); }
StringBuf RecentExportAt(int32_t index) { return At(kExports, index); }
StringBuf RecentScriptAt(int32_t index) { return At(kScripts, index); }

void AddRecentScene(const char* path) {
  Add(kScenes, path);
  WritePreferences();
}

void AddRecentExport(const char* type) { Add(kExports, type); }
void AddRecentScript(const char* path) { Add(kScripts, path); }

}  // namespace molt
