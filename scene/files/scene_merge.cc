/*
 * Merges every row of one scene document into another so that the destination keeps its own items
 * and gains the source's. MergeScene first brings the source into line with the destination (its
 * geo-h direction, unsolved phases), then runs RefRenumber over the destination in kRegister mode
 * and over the source in kFreshAndShift mode before any row is copied. AppendAll then copies each
 * kind's rows after the destination's, keeping paired tables row-aligned and making names unique.
 * RestoreIdOrder re-sorts each renumbered kind by id, and kFinish runs only after that sort.
 * MergeSceneFile loads the source into its own document and wraps the merge in one undo step.
 */
#include "scene/files/scene_merge.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "scene/document/scene_document.h"
#include "scene/files/ref_renumber.h"
#include "scene/files/scene_load.h"
#include "scene/scene_attr_numbers.h"
#include "scene/store_check.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {
namespace {

constexpr int32_t kBlipKind = 7, kFlexKind = 11, kCurveKind = 12, kCurveKeyKind = 13;
constexpr int32_t kGeoHDirectionAttr = 82;
constexpr int32_t kNextNoteAttr = 80;
constexpr int32_t kNoteNumberAttr = 1;
constexpr int32_t kPhaseSolvedAttr = 3;
// MakeNamesUnique stops counting a clashing name up once it is this many bytes or longer.
constexpr int32_t kMaxNameBytes = 255;

// Gives an empty string when the row is not a table or its name slot is not a string, so callers
// treat such rows as unnamed; MakeNamesUnique skips them and no non-empty name clashes with them.
std::string RowName(const SceneStore& s, int32_t kind, int32_t row, int32_t attr) {
  if (s.GetSafeType(kind, row) != DT_NOD || s.GetSafeType(kind, row, attr) != DT_STR) return "";
  StringBuf text;
  GetStoreText(s, &text, kind, row, attr);
  return text.Text();
}

// Appends the source's rows of a kind after the destination's.
int32_t Append(SceneDocument& dest, const SceneDocument& src, int32_t kind) {
  // CopyNodes places source rows 0..n-1 starting at the destination's current row count; the
  // destination's table for the kind is created first when it has none. The returned n tells
  // callers whether anything arrived.
  const int32_t n = RowCount(src, kind);
  if (n > 0) {
    if (dest.GetSafeType(kind) != DT_NOD) dest.NewNodeTab(kind);
    dest.CopyNodes(n, src, {kind, RowCount(dest, kind)}, {kind, 0});
  }
  return n;
}

void AppendNamed(SceneDocument& dest, const SceneDocument& src, int32_t kind, int32_t attr) {
  // Taken before the append so that only the incoming rows are renamed; rows already in the
  // destination keep their names.
  const int32_t first = RowCount(dest, kind);
  if (Append(dest, src, kind) > 0) MakeNamesUnique(dest, kind, first, attr);
}

void AppendPaired(SceneDocument& dest, const SceneDocument& src, int32_t kind, int32_t paired) {
  // Row i of the paired kind belongs to row i of the main kind, so the source's paired rows must
  // land at the destination's old main-row count.
  const int32_t at = RowCount(dest, kind);
  Append(dest, src, kind);
  const int32_t n = RowCount(src, paired);
  // A source with no paired rows leaves the paired table untouched, with no padding.
  if (n == 0) return;
  if (dest.GetSafeType(paired) != DT_NOD) dest.NewNodeTab(paired);
  // The paired rows sit after the destination's rows of the main kind.
  while (RowCount(dest, paired) < at) dest.NewNodeTab(paired, RowCount(dest, paired));
  dest.CopyNodes(n, src, {paired, at}, {paired, 0});
}

// A user attribute table holds name/value pairs: a string name at even slot j and its value at j +
// 1. Nothing is copied when the table, the name or the value slot is missing.
void MergeUserAttribute(SceneDocument& dest, const SceneDocument& src, int32_t a, int32_t j) {
  if (src.GetSafeType(SCENE, SCENE_UATTR, a) != DT_NOD ||
      src.GetSafeType(SCENE, SCENE_UATTR, a, j) != DT_STR ||
      j + 1 >= src.GetCount(SCENE, SCENE_UATTR, a))
    return;
  if (dest.GetSafeType(SCENE, SCENE_UATTR) != DT_NOD) dest.NewNodeTab(SCENE, SCENE_UATTR);
  if (dest.GetSafeType(SCENE, SCENE_UATTR, a) != DT_NOD) dest.NewNodeTab(SCENE, SCENE_UATTR, a);
  StringBuf name, have;
  GetStoreText(src, &name, SCENE, SCENE_UATTR, a, j);
  const int32_t n = dest.GetCount(SCENE, SCENE_UATTR, a);
  // The destination's names sit at even slots; an exact, case-sensitive match means the
  // destination already has the attribute and its value is kept.
  for (int32_t k = 0; k < n; k += 2) {
    if (dest.GetSafeType(SCENE, SCENE_UATTR, a, k) != DT_STR) continue;
    GetStoreText(dest, &have, SCENE, SCENE_UATTR, a, k);
    if (std::strcmp(have.Text(), name.Text()) == 0) return;
  }
  // The new pair goes at the end of the destination's table, name at n and value at n + 1.
  SetStoreText(dest, name.Text(), SCENE, SCENE_UATTR, a, n);
  const NodeHdr* value = src.NodeAt(SCENE, SCENE_UATTR, a, j + 1);
  // A clone of the source's value node is put, or null when the source has no node there.
  dest.PutNode(value ? value->Clone() : nullptr, SCENE, SCENE_UATTR, a, n + 1);
}

// Incoming notes, and only those from `first` on, get consecutive numbers from the scene's
// next-note counter (1 when absent); slots that are not tables get no number. With the counter at
// 5 and two new notes, they become 5 and 6 and the counter is stored as 7.
void NumberNotes(SceneDocument& dest, int32_t first) {
  int32_t next = SafeStoreInt(dest, 1, SCENE, kNextNoteAttr);
  for (int32_t r = first; r < RowCount(dest, NOTE); ++r)
    if (dest.GetSafeType(NOTE, r) == DT_NOD) SetStoreInt(dest, next++, NOTE, r, kNoteNumberAttr);
  SetStoreInt(dest, next, SCENE, kNextNoteAttr);
}

// Copies kinds in a fixed order: shots with blips, trackers, the named kinds, splines with their
// links, preprocessor presets, flexes, curves with their keys, phases and notes.
void AppendAll(SceneDocument& dest, SceneDocument& src, bool unique_tracker_names) {
  AppendPaired(dest, src, SHOT, kBlipKind);
  const int32_t first_tracker = RowCount(dest, TRACKER);
  // Tracker names are renamed only when the caller asks; otherwise incoming trackers may share
  // names with existing ones.
  if (Append(dest, src, TRACKER) > 0 && unique_tracker_names)
    MakeNamesUnique(dest, TRACKER, first_tracker, 0);
  // The next-tracker counters of both scenes are added, each read as 0 when absent.
  SetStoreInt(dest,
              SafeStoreInt(dest, 0, SCENE, SCENE_NEXT_TRACKER) +
                  SafeStoreInt(src, 0, SCENE, SCENE_NEXT_TRACKER),
              SCENE, SCENE_NEXT_TRACKER);
  for (int32_t kind : {OBJECT, MESH, EXTRA, LITE}) AppendNamed(dest, src, kind, 0);
  AppendPaired(dest, src, SPLINE, SPLINK);
  Append(dest, src, PREPSET);
  AppendNamed(dest, src, kFlexKind, 0);
  const int32_t first_curve = RowCount(dest, kCurveKind);
  AppendPaired(dest, src, kCurveKind, kCurveKeyKind);
  // AppendPaired returns nothing, so the row count shows whether curves arrived; curves keep their
  // name in attribute 2.
  if (RowCount(dest, kCurveKind) > first_curve) MakeNamesUnique(dest, kCurveKind, first_curve, 2);
  AppendNamed(dest, src, PHASE, 0);
  const int32_t first_note = RowCount(dest, NOTE);
  if (Append(dest, src, NOTE) > 0) NumberNotes(dest, first_note);
}

// Sorts only the kinds for which the renumber holds a map, moving paired tables along with their
// main rows.
void RestoreIdOrder(SceneDocument& dest, RefRenumber& renumber) {
  struct Sort {
    int32_t kind, paired;
  };
  for (const Sort s :
       {Sort{SHOT, kBlipKind}, Sort{TRACKER, -1}, Sort{OBJECT, -1}, Sort{MESH, -1}, Sort{EXTRA, -1},
        Sort{LITE, -1}, Sort{SPLINE, SPLINK}, Sort{PREPSET, -1}, Sort{kFlexKind, -1},
        Sort{kCurveKind, kCurveKeyKind}, Sort{PHASE, -1}, Sort{NOTE, -1}}) {
    if (UidMap* map = renumber.Map(s.kind)) SortRowsByUid(dest, s.kind, map->id_attr, s.paired);
  }
}

}  // namespace

// Trailing '9's turn to '0' while carrying left; a digit 0–8 then counts up, and anything else
// gets a '1' inserted after it. "T19" becomes "T20", "99" becomes "100", "A9" becomes "A10" and
// "Tracker" becomes "Tracker1".
void IncrementName(StringBuf* name) {
  std::string text = name->Text();
  int32_t i = static_cast<int32_t>(text.size()) - 1;
  for (; i >= 0 && text[i] == '9'; --i) text[i] = '0';
  if (i >= 0 && text[i] >= '0' && text[i] <= '8')
    ++text[i];
  else
    text.insert(static_cast<size_t>(i + 1), 1, '1');
  name->AssignText(text.c_str());
}

// Each row from `first` on is compared case-insensitively with every earlier row, including rows
// before `first` and rows already renamed in this call, so later incoming rows also avoid names
// given to earlier ones.
void MakeNamesUnique(SceneStore& store, int32_t kind, int32_t first, int32_t name_attr) {
  for (int32_t r = std::max(first, 0); r < RowCount(store, kind); ++r) {
    if (store.GetSafeType(kind, r) != DT_NOD) continue;
    StringBuf name(RowName(store, kind, r, name_attr).c_str());
    if (name.Empty()) continue;
    bool renamed = false;
    for (;;) {
      bool clash = false;
      // The whole earlier range is scanned again after each increment, since the new name may
      // clash with another row.
      for (int32_t k = 0; k < r && !clash; ++k)
        clash = StrICmp(RowName(store, kind, k, name_attr).c_str(), name.Text()) == 0;
      // A name that has outgrown the name limit is left as it is.
      if (!clash || name.Length() >= kMaxNameBytes) break;
      IncrementName(&name);
      renamed = true;
    }
    // Only a renamed row is written back; rows whose names were already unique are left untouched.
    if (renamed) SetStoreText(store, name.Text(), kind, r, name_attr);
  }
}

// A bubble sort by adjacent swaps: equal ids are never swapped, so rows with the same id keep
// their order, and rows without an id read as 0 and move to the front.
int32_t SortRowsByUid(SceneStore& store, int32_t kind, int32_t id_attr, int32_t paired) {
  const int32_t n = RowCount(store, kind);
  // With differing row counts, swapping the paired table would misalign it, so it is left out of
  // the sort.
  if (paired >= 0 && RowCount(store, paired) != n) paired = -1;  // nothing to move along
  int32_t swaps = 0;
  // Passes repeat until one makes no swap; with zero or one row no pass runs.
  for (bool swapped = n > 1; swapped;) {
    swapped = false;
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (SafeStoreId(store, 0, kind, i + 1, id_attr) >= SafeStoreId(store, 0, kind, i, id_attr))
        continue;
      store.Swap(kind, i);
      if (paired >= 0) store.Swap(paired, i);
      swapped = true;
      ++swaps;
    }
  }
  return swaps;
}

int MergeScene(SceneDocument& dest, SceneDocument& src, bool unique_tracker_names) {
  // The source's own edits below record no undo; EndUndoSuppress at the end balances this call.
  src.SuppressUndo();
  RefRenumber renumber;
  // The source's shots are switched to the destination's geo-h direction before any ids are
  // renumbered or rows copied.
  const int32_t direction = SafeStoreInt(dest, 0, SCENE, kGeoHDirectionAttr);
  if (SafeStoreInt(src, 0, SCENE, kGeoHDirectionAttr) != direction)
    src.shots().SetGeoHDirection(direction);
  // Merged phases arrive unsolved.
  for (int32_t p = 0; p < RowCount(src, PHASE); ++p)
    if (src.GetSafeType(PHASE, p) == DT_NOD) SetStoreInt(src, 0, PHASE, p, kPhaseSolvedAttr);
  renumber.Apply(dest, RefRenumber::kRegister);
  renumber.Apply(src, RefRenumber::kFreshAndShift);
  // For each of kinds 0 to 15 that has a map, every id known to the map is marked as a survivor
  // before the rows are appended.
  for (int32_t kind = 0; kind < 16; ++kind)
    if (UidMap* map = renumber.Map(kind)) map->survivors = map->ids;
  AppendAll(dest, src, unique_tracker_names);
  RestoreIdOrder(dest, renumber);
  renumber.Apply(dest, RefRenumber::kFinish);
  // Scene user attributes are not rows, so they are merged pair by pair after the row merge and
  // renumbering.
  if (src.GetSafeType(SCENE, SCENE_UATTR) == DT_NOD) {
    for (int32_t a = 0; a < src.GetCount(SCENE, SCENE_UATTR); ++a) {
      if (src.GetSafeType(SCENE, SCENE_UATTR, a) != DT_NOD) continue;
      for (int32_t j = 0; j < src.GetCount(SCENE, SCENE_UATTR, a); j += 2)
        MergeUserAttribute(dest, src, a, j);
    }
  }
  // The destination's key selection is cleared after the merge.
  dest.shots().ClearKeySelection();
  src.EndUndoSuppress();
  return 1;
}

int MergeSceneFile(SceneDocument& dest, const char* path, bool unique_tracker_names) {
  // The source is a separate document sharing the destination's preferences; a failed load returns
  // 0 before the destination is touched.
  SceneDocument src(1, &dest.prefs());
  if (LoadScene(src, path, 1) != kLoaded) return 0;
  // MondoBegin opens a hold, so a destination already holding one is refused rather than nesting.
  if (!MOLT_CHECK_SOURCE_TEXT("undo", !dest.IsHolding(), "!holding")) return 0;
  dest.MondoBegin();
  MergeScene(dest, src, unique_tracker_names);
  // The whole merge becomes one undoable change named "File Merge".
  dest.MondoAccept("File Merge");
  // Trackers and objects changed, so the tracker cache and the active object are brought up to
  // date.
  dest.trackers().SyncCache();
  dest.SyncActiveObject();
  return 1;
}

}  // namespace molt
