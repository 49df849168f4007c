// The tracker lists of the graph editor, the simultaneous-tracking view and the panels, and
// linking the selected tracker to another.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/tab.h"

namespace molt {

class SceneDocument;

// Sort modes (the document's sort_alpha): by time, by lifetime, alphabetic, by error; -1 is
// by time while playing backward.
inline constexpr int kSortByTimeBackward = -1;
inline constexpr int kSortByTime = 0;
inline constexpr int kSortByLifetime = 1;
inline constexpr int kSortAlphabetic = 2;
inline constexpr int kSortByError = 3;
// The source that sorts the rows already in the list.
inline constexpr int kSortListed = 9999;

// One listed tracker with its sort keys.
struct TrackerSortEntry {
  TrackerSortEntry(int32_t tracker, int mode, int32_t color_key)
      : tracker(tracker), mode(mode), color_key(color_key) {}
  // Whether this entry sorts before `other`: coloured trackers first, grouped by colour, then
  // by the mode's keys.
  bool Compare(const TrackerSortEntry& other) const;

  int32_t tracker;
  int mode;
  double error = 0;
  int32_t first = 0, last = 0;  // first and last enabled frame
  std::string name_key;
  int32_t color_key;
};

// The name with each run of digits written as its value in at least six digits, so that names
// sort by their numbers: "Tracker7" as "Tracker000007".
std::string TrackerNameKey(const char* name, int32_t length);

// Sorts the trackers to list. A negative mode or source means the document's setting (sort
// mode, only-selected), a negative *object the active object (written back). Source
// kSortListed sorts the rows in the list; another non-zero source lists the active object's
// selected trackers; 0 every tracker of the object.
void SortTrackers(SceneDocument& doc, Tab<int32_t>* list, int32_t* object, int mode, int source);

// Links the one selected tracker of the active object to *target (negative: unlinks). A
// tracker of the same object becomes a plain link (Shift, bit 4 of key_flags, also keeps the
// distance); one of another object a link locked on all axes; one of the stereo partner
// camera makes the two a stereo pair, named alike with "L" and "R".
void LinkSelectedTracker(SceneDocument& doc, int32_t* target, int key_flags);

}  // namespace molt
