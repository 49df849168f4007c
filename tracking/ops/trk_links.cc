// Selections carried across links: to the active object after it changed, onto the stereo
// partner camera, the trackers linked across objects, linking by name, and the tracker of the
// other eye.
#include <cstring>
#include <vector>

#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/ops/tracker_links.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// These are object solve modes used by CrosslinkByName. Objects in mode 7 are never searched, and
// two objects that are both in mode 6 are not linked to each other.
constexpr int32_t kSolveIndirectly = 6;
constexpr int32_t kSolveDisabled = 7;

// Whether two tracker names match for cross-linking: from their second character when both
// have two or more (the eyes' names differ in their first letter), otherwise whole.
bool NamesMatch(const StringBuf& a, const StringBuf& b) {
  // Both branches require equal lengths. For example, "L12" and "R12" match, but "L12" and "R123"
  // do not.
  if (a.Length() >= 2 && b.Length() >= 2)
    return a.Length() == b.Length() && std::memcmp(a.Text() + 1, b.Text() + 1, a.Length() - 1) == 0;
  return a.Length() == b.Length() && std::memcmp(a.Text(), b.Text(), a.Length()) == 0;
}

}  // namespace

// A tracker's link counts only when at least one axis lock is set and the link index is a valid
// tracker. Every cross-object walk below goes through this test.
int32_t CountingLinkTarget(const SceneStore& scene, int32_t tracker) {
  if ((SafeStoreInt(scene, 0, TRACKER, tracker, TRACKER_AXLOCK) & kAxisLockMask) == 0) return -1;
  const int32_t target = SafeStoreInt(scene, -1, TRACKER, tracker, TRACKER_LINK);
  return target >= 0 && target < TNTracker(scene) ? target : -1;
}

// Mode 0 copies the current selection into the list. Any other mode swaps the listed trackers for
// their linked partners on the active object, following links in both directions.
void TrkAxs::SelectList(Tab<int32_t>* list, int mode) {
  if (mode == 0) {
    list->Clear();
    const int32_t n = SelectedCount();
    for (int32_t i = 0; i < n; ++i) list->Append(SelectedAt(i));
    return;
  }
  const int32_t active = *active_object_;
  const int32_t trackers = TrackerCount();
  // Only the first entry is checked. An empty list, or one that already starts on the active
  // object, is left alone.
  if (list->Count() == 0 || ObjectOf((*list)[0]) == active) return;
  // The marks are indexed by tracker, so that trackers on the active object that link back to a
  // listed tracker can be found.
  std::vector<uint8_t> marked(static_cast<size_t>(trackers), 0);
  Tab<int32_t> taken;
  for (int32_t x : *list) {
    if (x < 0 || x >= trackers) continue;
    marked[x] = 1;
    const int32_t target = CountingLinkTarget(*scene_, x);
    if (target >= 0 && ObjectOf(target) == active) taken.Append(target);
  }
  const int32_t n = ObjectTrackerCount(active);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = ObjectTrackerAt(active, i);
    const int32_t target = CountingLinkTarget(*scene_, j);
    if (target >= 0 && marked[target]) taken.Append(j);
  }
  // The old trackers are deselected before the partners are selected, so a tracker that is in both
  // sets ends up selected.
  for (int32_t x : *list)
    if (x >= 0 && x < trackers) SetSelected(x, 0);
  for (int32_t j : taken) SetSelected(j, 1);
}

// For the active object the result is its selection. For its stereo partner, the result is the
// partner's trackers linked to or from selected trackers. Any other object gives an empty list.
void TrkAxs::SelectionOnObject(int32_t object, Tab<int32_t>* out) {
  out->Clear();
  const int32_t active = *active_object_;
  if (object == active) {
    SelectList(out, 0);
    return;
  }
  if (!doc_ || object < 0 || doc_->objects().StereoPartner(active) != object) return;
  const int32_t selected = SelectedCount();
  for (int32_t i = 0; i < selected; ++i) {
    const int32_t target = CountingLinkTarget(*scene_, SelectedAt(i));
    if (target >= 0 && ObjectOf(target) == object) out->Append(target);
  }
  const int32_t n = ObjectTrackerCount(object);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = ObjectTrackerAt(object, i);
    const int32_t target = CountingLinkTarget(*scene_, j);
    if (target >= 0 && ObjectOf(target) == active && IsSelected(target)) out->Append(j);
  }
}

// The count is incremented once per marking, so a tracker reached through both loops is counted
// twice even though its mark is 1.
int32_t TrkAxs::MarkCrossTrackers(Tab<uint8_t>* marks) {
  const int32_t trackers = TrackerCount();
  marks->SetCount(trackers);
  for (uint8_t& m : *marks) m = 0;
  const int32_t active = *active_object_;
  int32_t made = 0;
  const int32_t selected = SelectedCount();
  for (int32_t i = 0; i < selected; ++i) {
    const int32_t target = CountingLinkTarget(*scene_, SelectedAt(i));
    if (target >= 0 && ObjectOf(target) != active) {
      (*marks)[target] = 1;
      ++made;
    }
  }
  for (int32_t j = 0; j < trackers; ++j) {
    if (ObjectOf(j) == active) continue;
    const int32_t target = CountingLinkTarget(*scene_, j);
    if (target >= 0 && ObjectOf(target) == active && IsSelected(target)) {
      (*marks)[j] = 1;
      ++made;
    }
  }
  return made;
}

// The selection is copied before any links are written. The selection is replaced only when some
// trackers stay unmatched, so a full match leaves it as it was.
int32_t TrkAxs::CrosslinkByName() {
  const int32_t active = *active_object_;
  const int32_t mode = SafeStoreInt(*scene_, 0, OBJECT, active, OBJ_SOLVEMD);
  const int32_t trackers = TrackerCount();
  Tab<int32_t> unmatched;
  const int32_t selected = SelectedCount();
  Tab<int32_t> sources;
  for (int32_t i = 0; i < selected; ++i) sources.Append(SelectedAt(i));
  StringBuf name, other;
  for (int32_t s : sources) {
    GetName(s, &name);
    int32_t match = -1;
    // The search stops at the first match, which is the lowest tracker index on another object.
    for (int32_t j = 0; j < trackers && match < 0; ++j) {
      const int32_t o = ObjectOf(j);
      if (o == active) continue;
      const int32_t other_mode = SafeStoreInt(*scene_, 0, OBJECT, o, OBJ_SOLVEMD);
      if (other_mode == kSolveDisabled) continue;
      if (mode == kSolveIndirectly && other_mode == kSolveIndirectly) continue;
      GetName(j, &other);
      if (NamesMatch(name, other)) match = j;
    }
    if (match < 0) {
      unmatched.Append(s);
      continue;
    }
    SetStoreInt(*scene_, match, TRACKER, s, TRACKER_LINK);
    SetAxisLocks(s, kAxisLockXYZ);
  }
  if (unmatched.Count() > 0) {
    ClearSelection();
    for (int32_t s : unmatched) SetSelected(s, 1);
  }
  return unmatched.Count();
}

// The tracker's own counted link is tried first, then a partner tracker whose counted link points
// back to this one. -1 means neither exists.
int32_t TrkAxs::StereoPartner(int32_t tracker) const {
  if (!doc_) return -1;
  const int32_t partner = doc_->objects().StereoPartner(ObjectOf(tracker));
  if (partner < 0) return -1;
  const int32_t target = CountingLinkTarget(*scene_, tracker);
  if (target >= 0 && ObjectOf(target) == partner) return target;
  const int32_t n = ObjectTrackerCount(partner);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = ObjectTrackerAt(partner, i);
    if (j >= 0 && CountingLinkTarget(*scene_, j) == tracker) return j;
  }
  return -1;
}

}  // namespace molt
