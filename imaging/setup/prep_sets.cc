/*
 * Keeps a shot's preset rows (PREPSET) in the scene store and moves shot attributes between shots,
 * presets and prepset files. Each row records its owning shot, name, an active flag, an "affects"
 * bitmask of attribute groups, a kind, a description, a selection flag and a unique id.
 * StorePrepSet copies a fixed attribute list from a shot into a row. ApplyPrepSet copies back only
 * the groups whose bits are set in the row's mask. LoadPrepSetFile merges rows read from another
 * store by name, and SavePrepSetFile first refreshes active rows from their shot, then writes the
 * chosen rows to a new store.
 */
#include "imaging/setup/prep_sets.h"

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/shot_defaults.h"
#include "preprocess/prep_defaults.h"
#include "scene/datum_types.h"
#include "scene/node_tree.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "scene/unique_id.h"

namespace molt {

namespace {

// The version written into prepset files: the scene format of this release.
constexpr double kPrepSetFileVersion = 2023.04;

// The shot attributes a prepset carries, in the order they are stored.
std::vector<int32_t> StoredAttrs() {
  // Builds 184 attributes (15 + 13 + 18 + 10 + 128) on every call; the colour slots 143..147 and
  // 151..155 are pushed interleaved, one of each per step.
  std::vector<int32_t> a;
  for (int32_t i = 18; i <= 32; ++i) a.push_back(i);
  for (int32_t i = 45; i <= 57; ++i) a.push_back(i);
  for (int32_t i : {65, 66, 82, 70, 71, 72, 75, 76, 113, 114, 117, 118, 119, 120, 124, 125, 141, 142})
    a.push_back(i);
  for (int32_t c = 0; c < 5; ++c) a.push_back(143 + c), a.push_back(151 + c);
  for (int32_t i = 160; i <= 287; ++i) a.push_back(i);
  return a;
}

// Every attribute StoredAttrs lists appears in exactly one of these groups; a bit that matches no
// case gives an empty list.
std::vector<int32_t> GroupAttrs(int32_t bit) {
  std::vector<int32_t> a;
  switch (bit) {
    case kPrepResolution: a = {18, 26, 27, 82, 118, 66}; break;
    case kPrepColor:
      a = {19, 20, 21, 75, 76, 141, 142};
      for (int32_t i = 143; i <= 147; ++i) a.push_back(i);
      for (int32_t i = 151; i <= 155; ++i) a.push_back(i);
      break;
    case kPrepBlur: a = {28, 65, 113, 114, 117}; break;
    case kPrepLens:
      a = {71, 23, 70, 119, 124, 125, 24, 25, 120, 29, 30, 31, 32};
      for (int32_t i = 160; i <= 287; ++i) a.push_back(i);
      break;
    case kPrepStabilization:
      for (int32_t i = 45; i <= 57; ++i) a.push_back(i);
      break;
    case kPrepRegion: a = {22, 72}; break;
  }
  return a;
}

// Yields nullptr for an out-of-range row or a row that is not a NodeTab, so callers skip such rows
// instead of reading their slots.
NodeTab* Row(const SceneStore& s, int32_t table, int32_t row) {
  if (row < 0 || row >= s.GetCount(table)) return nullptr;
  return dynamic_cast<NodeTab*>(s.NodeAt(table, row));
}

}  // namespace

int32_t PrepSets::RowInt(int32_t row, int32_t attr, int32_t fallback) const {
  return SafeStoreInt(scene_, fallback, PREPSET, row, attr);
}

// A name not stored as text never matches, not even an empty `name`.
bool PrepSets::RowName(int32_t row, const char* name) const {
  if (scene_.GetSafeType(PREPSET, row, PREPSET_NAME) != DT_STR) return false;
  StringBuf text;
  GetStoreText(scene_, &text, PREPSET, row, PREPSET_NAME);
  return std::strcmp(text.Text(), name) == 0;
}

// The new row is appended inactive and unselected, with kind 0 and a fresh id; affects -1 has
// every bit set, so ApplyPrepSet restores every group.
int32_t PrepSets::NewPrepSet(int32_t shot, const char* name) {
  const int32_t row = Count();
  scene_.NewNodeTab(PREPSET, row);
  SetStoreId(scene_, NewUniqueId(), PREPSET, row, kPrepSetUniqueId);
  SetStoreInt(scene_, shot, PREPSET, row, PREPSET_SHOT);
  SetStoreText(scene_, name, PREPSET, row, PREPSET_NAME);
  SetStoreInt(scene_, 0, PREPSET, row, PREPSET_ACTIVE);
  SetStoreInt(scene_, -1, PREPSET, row, kPrepSetAffects);
  SetStoreInt(scene_, 0, PREPSET, row, kPrepSetKind);
  SetStoreText(scene_, "", PREPSET, row, kPrepSetDescription);
  SetStoreInt(scene_, 0, PREPSET, row, kPrepSetSelected);
  return row;
}

void PrepSets::DeletePrepSet(int32_t index) {
  if (index >= 0 && index < Count()) scene_.Delete(1, PREPSET, index);
}

int32_t PrepSets::ActivePrepSet(int32_t shot) const {
  // Returns the first active row of the shot, or -1 when it has none.
  for (int32_t i = 0; i < Count(); ++i)
    if (RowInt(i, PREPSET_SHOT, -1) == shot && RowInt(i, PREPSET_ACTIVE, 0)) return i;
  return -1;
}

void PrepSets::SetActivePrepSet(int32_t shot, int32_t index) {
  // Clears the active flag on all of the shot's rows before setting the new one; an out-of-range
  // index just leaves them all inactive.
  for (int32_t i = 0; i < Count(); ++i)
    if (RowInt(i, PREPSET_SHOT, -1) == shot && RowInt(i, PREPSET_ACTIVE, 0))
      SetStoreInt(scene_, 0, PREPSET, i, PREPSET_ACTIVE);
  if (index >= 0 && index < Count()) SetStoreInt(scene_, 1, PREPSET, index, PREPSET_ACTIVE);
}

void PrepSets::ClearPrepSetSelection(int32_t shot) {
  for (int32_t i = 0; i < Count(); ++i)
    if (RowInt(i, PREPSET_SHOT, -1) == shot) SetStoreInt(scene_, 0, PREPSET, i, kPrepSetSelected);
}

int32_t PrepSets::FindPrepSetByName(int32_t shot, const char* name, int32_t skip) const {
  // A negative shot searches the rows of every shot, and a negative skip excludes no row.
  for (int32_t i = 0; i < Count(); ++i)
    if (i != skip && (shot < 0 || RowInt(i, PREPSET_SHOT, -1) == shot) && RowName(i, name)) return i;
  return -1;
}

void PrepSets::StorePrepSet(int32_t shot, int32_t index) {
  // A shot attribute beyond the shot's slot count, or empty, is skipped, so the preset keeps
  // whatever it held in that slot.
  NodeTab* from = Row(scene_, SHOT, shot);
  if (!from || !Row(scene_, PREPSET, index)) return;
  for (int32_t attr : StoredAttrs()) {
    if (attr >= from->Count() || !from->Slots()[attr]) continue;
    scene_.PutNode(from->Slots()[attr]->Clone(), PREPSET, index, attr);
  }
}

void PrepSets::ApplyPrepSet(int32_t shot, int32_t index) {
  NodeTab* from = Row(scene_, PREPSET, index);
  if (!from || !Row(scene_, SHOT, shot)) return;
  // A missing mask reads -1, so every group is applied.
  const int32_t groups = RowInt(index, kPrepSetAffects, -1);
  for (int32_t bit = 1; bit <= kPrepRegion; bit <<= 1) {
    if (!(groups & bit)) continue;
    // A row of 56 or fewer slots lacks attributes 56 and 57, so stabilization is skipped whole
    // rather than applied in part.
    if (bit == kPrepStabilization && from->Count() <= 56) continue;
    for (int32_t attr : GroupAttrs(bit)) {
      if (attr >= from->Count() || !from->Slots()[attr]) continue;
      scene_.PutNode(from->Slots()[attr]->Clone(), SHOT, shot, attr);
    }
  }
}

// The least upgrade of a row read from a file: the descriptive attributes a newer program
// gives every preset, and colour curves when the row has none.
void PrepSets::Upgrade(int32_t row) {
  // Only a missing or mistyped attribute gets a default, so an existing id or mask survives; a
  // missing kind becomes -1 here, not 0 as in NewPrepSet.
  if (scene_.GetSafeType(PREPSET, row, kPrepSetUniqueId) != DT_LONGID)
    SetStoreId(scene_, NewUniqueId(), PREPSET, row, kPrepSetUniqueId);
  if (scene_.GetSafeType(PREPSET, row, kPrepSetAffects) != DT_INT) SetStoreInt(scene_, -1, PREPSET, row, kPrepSetAffects);
  if (scene_.GetSafeType(PREPSET, row, kPrepSetKind) != DT_INT) SetStoreInt(scene_, -1, PREPSET, row, kPrepSetKind);
  if (scene_.GetSafeType(PREPSET, row, kPrepSetDescription) != DT_STR)
    SetStoreText(scene_, "", PREPSET, row, kPrepSetDescription);
  if (scene_.GetSafeType(PREPSET, row, kPrepSetSelected) != DT_INT) SetStoreInt(scene_, 0, PREPSET, row, kPrepSetSelected);
  NodeTab* r = Row(scene_, PREPSET, row);
  // Colour curves are created when the row is too short to hold slot 155 or has nothing in slot
  // 143.
  if (r && (r->Count() <= 155 || !r->Slots()[143])) CreateColorCurves(scene_, PREPSET, row);
}

int32_t PrepSets::LoadPrepSetFile(int32_t shot, int32_t kind, const char* path) {
  // After clearing, the shot's selected rows are exactly those this load replaces or appends.
  if (shot >= 0) ClearPrepSetSelection(shot);
  SceneStore file;
  file.SuppressUndo();
  if (!file.ReadFile(path)) return -1;
  const int32_t rows = file.GetCount(PREPSET);
  // Taken before any rows are appended, so appended rows are never matched, and two file rows of
  // one new name both append.
  const int32_t n = Count();
  for (int32_t d = 0; d < rows; ++d) {
    NodeTab* source = Row(file, PREPSET, d);
    if (!source) continue;
    StringBuf name;
    if (file.GetSafeType(PREPSET, d, PREPSET_NAME) == DT_STR) GetStoreText(file, &name, PREPSET, d, PREPSET_NAME);
    bool matched = false;
    for (int32_t e = 0; e < n; ++e) {
      const int32_t owner = RowInt(e, PREPSET_SHOT, -1);
      // With a negative shot, same-named rows of every shot are replaced and nothing is appended.
      if ((shot >= 0 && owner != shot) || !RowName(e, name.Text())) continue;
      matched = true;
      const int32_t active = RowInt(e, PREPSET_ACTIVE, 0);
      // The id is read before the row is replaced, so a replaced row keeps its id; owner, active
      // and id are then written back over the file's values.
      const int64_t id = SafeStoreId(scene_, NewUniqueId(), PREPSET, e, kPrepSetUniqueId);
      scene_.PutNode(source->Clone(), PREPSET, e);
      Upgrade(e);
      SetStoreInt(scene_, owner, PREPSET, e, PREPSET_SHOT);
      SetStoreInt(scene_, active, PREPSET, e, PREPSET_ACTIVE);
      SetStoreInt(scene_, kind, PREPSET, e, kPrepSetKind);
      SetStoreId(scene_, id, PREPSET, e, kPrepSetUniqueId);
      // An active replaced row takes effect on its shot at once, with the aspect regenerated, only
      // when the owner is a valid shot.
      if (active && owner >= 0 && owner < scene_.GetCount(SHOT)) {
        ApplyPrepSet(owner, e);
        RegenAspect(scene_, runtimes_, owner, 0);
      }
      if (shot >= 0) SetStoreInt(scene_, 1, PREPSET, e, kPrepSetSelected);
    }
    if (shot >= 0 && !matched) {
      const int32_t row = Count();
      scene_.PutNode(source->Clone(), PREPSET, row);
      Upgrade(row);
      SetStoreInt(scene_, shot, PREPSET, row, PREPSET_SHOT);
      SetStoreInt(scene_, 0, PREPSET, row, PREPSET_ACTIVE);
      SetStoreInt(scene_, kind, PREPSET, row, kPrepSetKind);
      SetStoreId(scene_, NewUniqueId(), PREPSET, row, kPrepSetUniqueId);
      SetStoreInt(scene_, 1, PREPSET, row, kPrepSetSelected);
    }
  }
  // Counts every row in the file, including rows skipped because they were not NodeTabs.
  return rows;
}

int32_t PrepSets::SavePrepSetFile(int32_t shot, int32_t selector, const char* path) {
  SceneStore file;
  file.SuppressUndo();
  file.NewNodeTab(SCENE);
  file.NewNodeTab(PREPSET);
  SetStoreDouble(file, kPrepSetFileVersion, SCENE, SCENE_VERSION);
  int32_t count = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    if (RowInt(i, PREPSET_SHOT, -1) != shot) continue;
    // A selector of -2 takes all the shot's rows, -1 only selected rows, and 0 or more rows of
    // that kind; any other negative takes none.
    const bool take = selector == -2 || (selector == -1 && RowInt(i, kPrepSetSelected, 0)) ||
                      (selector >= 0 && RowInt(i, kPrepSetKind, 0) == selector);
    if (!take) continue;
    const bool refresh = RowInt(i, PREPSET_ACTIVE, 0) != 0;
    // When the caller already holds an undo unit, no hold is begun or cancelled here, so the
    // refresh from the shot stays in the document as part of that unit.
    const bool own_hold = refresh && !scene_.IsHolding();
    if (own_hold) scene_.UndoBegin();
    if (refresh) StorePrepSet(shot, i);
    if (NodeTab* row = Row(scene_, PREPSET, i)) file.PutNode(row->Clone(), PREPSET, count++);
    if (own_hold) scene_.UndoCancel();  // the document is as it was; no undo unit remains
  }
  // A null path builds the rows without writing them and still returns the count; only a failed
  // write gives -1.
  if (path && !file.WriteFile(path)) return -1;
  return count;
}

}  // namespace molt
