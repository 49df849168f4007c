// Copying a tracker under a new id and a name of its own.
#include <string>
#include <unordered_set>

#include "foundation/check.h"
#include "scene/object_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t TrkAxs::CloneTracker(int32_t tracker, const char* suffix_in, int add_to_object) {
  if (!MOLT_CHECK(tracker >= 0 && tracker < TrackerCount())) return -1;
  const int32_t copy = TrackerCount();
  scene_->PutNode(scene_->NodeAt(TRACKER, tracker)->Clone(), TRACKER, copy);
  const UniqueId uid = NewUniqueId();
  SetStoreId(*scene_, uid, TRACKER, copy, TRACKER_RUID);
  SetStoreId(*scene_, uid, TRACKER, copy, TRACKER_OWNID);

  // The name: the suffix after the source's base name, numbered from 1 when the suffix ends
  // in "1" or the source already carried the suffix with a number, and numbered on until no
  // other tracker has the name. "_1" makes Tracker5_1 of Tracker5 and Tracker5_2 of
  // Tracker5_1; " Far" makes Tracker5 Far, then Tracker5 Far1.
  std::string suffix = suffix_in ? suffix_in : "";
  int n = 0;
  if (!suffix.empty() && suffix.back() == '1') {
    suffix.pop_back();
    n = 1;
  }
  StringBuf source_name;
  GetName(tracker, &source_name);
  const std::string name(source_name.Text(), source_name.Length());
  size_t j = name.size();
  while (j > 0 && IsDigit(name[j - 1])) --j;
  std::string base = name;
  if (!suffix.empty() && j >= suffix.size() &&
      name.compare(j - suffix.size(), suffix.size(), suffix) == 0) {
    base = name.substr(0, j - suffix.size());
    if (j < name.size()) n = 1;
  }
  std::unordered_set<std::string> taken;
  for (int32_t t = 0; t < copy; ++t) {
    StringBuf other;
    GetName(t, &other);
    taken.emplace(other.Text(), other.Length());
  }
  auto candidate = [&] { return base + suffix + (n > 0 ? std::to_string(n) : std::string()); };
  std::string chosen = candidate();
  while (taken.count(chosen)) {
    ++n;
    chosen = candidate();
  }
  SetName(copy, chosen.c_str());

  if (add_to_object) {
    const int32_t object = ObjectOf(copy);
    if (scene_->GetSafeType(OBJECT, object, OBJ_TRACKERS) == DT_LIS)
      SetStoreInt(*scene_, copy, OBJECT, object, OBJ_TRACKERS,
                  scene_->GetCount(OBJECT, object, OBJ_TRACKERS));
    SyncCache();
  }
  return copy;
}

}  // namespace molt
