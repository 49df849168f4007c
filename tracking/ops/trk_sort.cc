// Ordering the trackers of the lists and of "Next Tracker" / "Prior Tracker".
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/ops/tracker_lists.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {

// Each run of digits becomes its value printed with at least six digits, so names compare by
// number rather than as text. "T12" gives "T000012" and "T7" gives "T000007", which sorts first,
// and "T007" gives the same key as "T7".
std::string TrackerNameKey(const char* name, int32_t length) {
  std::string key;
  for (int32_t i = 0; i < length;) {
    if (name[i] < '0' || name[i] > '9') {
      key.push_back(name[i++]);
      continue;
    }
    int32_t j = i;
    while (j < length && name[j] >= '0' && name[j] <= '9') ++j;
    // Leading zeros carry no value; a run too long for an int keeps its digits.
    int32_t k = i;
    while (k + 1 < j && name[k] == '0') ++k;
    // Nine digits at most always fit in an int, so atoi cannot overflow here.
    if (j - k <= 9) {
      char digits[16];
      std::snprintf(digits, sizeof(digits), "%06d", std::atoi(std::string(name + k, j - k).c_str()));
      key += digits;
    } else {
      key.append(name + k, j - k);
    }
    i = j;
  }
  return key;
}

bool TrackerSortEntry::Compare(const TrackerSortEntry& o) const {
  // Entries with a chosen colour come before those without, and coloured ones are grouped by
  // colour key before the mode decides.
  const bool coloured = color_key != kNoChosenColor, other_coloured = o.color_key != kNoChosenColor;
  if (coloured != other_coloured) return coloured;
  if (coloured && color_key != o.color_key) return color_key < o.color_key;
  switch (mode) {
    case kSortByTimeBackward:
      if (last != o.last) return last < o.last;
      return first < o.first;
    case kSortByTime:
      if (first != o.first) return first < o.first;
      return last < o.last;
    case kSortByLifetime: {
      // Lifetimes are taken in 64 bits so that the difference of two frame numbers cannot
      // overflow.
      const int64_t a = int64_t{last} - first, b = int64_t{o.last} - o.first;
      if (a != b) return a < b;
      return first < o.first;
    }
    case kSortByError:
      // Larger errors sort first.
      return error > o.error;
    default:
      // Bytes compare as unsigned, so characters above 127 sort after plain ASCII.
      return std::lexicographical_compare(
          name_key.begin(), name_key.end(), o.name_key.begin(), o.name_key.end(),
          [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  }
}

void SortTrackers(SceneDocument& doc, Tab<int32_t>* list, int32_t* object, int mode, int source) {
  TrkAxs& trk = doc.trackers();
  DocumentDisplay& display = doc.display();
  // A negative mode, source or object takes the display's setting or the active object, and the
  // chosen object is written back to the caller.
  if (mode < 0) mode = display.sort_alpha;
  if (source < 0) source = display.only_selected;
  if (*object < 0) *object = doc.active_object();
  // While playback runs backward, time order sorts by last enabled frame first.
  if (mode == kSortByTime && display.pbrate < 0) mode = kSortByTimeBackward;

  Tab<int32_t> rows;
  if (source == kSortListed) {
    rows.Assign(*list);
  } else if (source != 0) {
    trk.SelectList(&rows, 0);
  } else {
    const int32_t n = trk.ObjectTrackerCount(*object);
    for (int32_t i = 0; i < n; ++i) rows.Append(trk.ObjectTrackerAt(*object, i));
  }
  // The list is cleared only after its trackers were copied into rows, since the listed source
  // reads from it.
  list->Clear();
  if (rows.Count() == 0) return;
  const bool alternate = doc.TestTaffyFlag(kTaffyAltTrackerColor) != 0;
  std::vector<TrackerSortEntry> entries;
  entries.reserve(rows.Count());
  for (int32_t t : rows) {
    // Without grouping, every entry gets kNoChosenColor, so colour never decides the order.
    const int32_t color =
        display.group_by_color
            ? SafeStoreInt(doc, kNoChosenColor, TRACKER, t,
                           alternate ? TRACKER_ALTCOLOR : TRACKER_COLOR)
            : kNoChosenColor;
    entries.emplace_back(t, mode, color);
  }
  if (mode == kSortByTimeBackward || mode == kSortByTime || mode == kSortByLifetime) {
    // The enabled spans over one shot: that of the first entry's object.
    const int32_t shot = trk.ShotOf(entries[0].tracker);
    const int32_t start = SafeStoreInt(doc, 0, SHOT, shot, SHOT_START);
    const int32_t end = SafeStoreInt(doc, 0, SHOT, shot, SHOT_END);
    Tab<int32_t> spans;
    for (TrackerSortEntry& e : entries) {
      trk.EnableSpans(e.tracker, start, end, &spans);
      // A tracker with no enabled span counts as spanning the whole shot.
      e.first = spans.Count() ? spans[0] : start;
      e.last = spans.Count() ? spans[spans.Count() - 1] : end;
    }
  } else if (mode == kSortByError) {
    for (TrackerSortEntry& e : entries)
      e.error = SafeStoreDouble(doc, 0.0, TRACKER, e.tracker, TRACKER_ERR);
  } else {
    StringBuf name;
    for (TrackerSortEntry& e : entries) {
      trk.GetName(e.tracker, &name);
      e.name_key = TrackerNameKey(name.Text(), name.Length());
    }
  }
  // A stable sort keeps ties, such as equal errors or equal name keys, in the order the rows gave
  // them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TrackerSortEntry& a, const TrackerSortEntry& b) { return a.Compare(b); });
  for (const TrackerSortEntry& e : entries) list->Append(e.tracker);
}

}  // namespace molt
