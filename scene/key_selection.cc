#include "scene/key_selection.h"

#include <algorithm>
#include <climits>

#include "scene/scene_attr_numbers.h"
#include "scene/shot_axs.h"

namespace molt {
namespace {

constexpr int32_t kKeyWords = 5;
constexpr int32_t kWordsGrowHint = 100;

int Sign(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

int CompareChannelKeys(const ChannelKey& a, const ChannelKey& b) {
  const int32_t av[4] = {a.table, a.row, a.item, a.code};
  const int32_t bv[4] = {b.table, b.row, b.item, b.code};
  for (int i = 0; i < 4; ++i) {
    if (av[i] != bv[i]) return Sign(av[i], bv[i]);
    // An unused level (negative) leaves the levels below it meaningless.
    if (av[i] < 0) break;
  }
  return Sign(a.sub, b.sub);
}

void EncodeKeySelection(const ChannelKey& key, const Tab<int32_t>& frames, Tab<int32_t>* words) {
  words->Clear();
  for (int32_t k : {key.table, key.row, key.item, key.code, key.sub})
    words->Append(k, kWordsGrowHint);
  const int32_t n = frames.Count();
  for (int32_t i = 0; i < n;) {
    const int32_t first = frames[i];
    words->Append(first, kWordsGrowHint);
    int32_t j = i;
    while (j + 1 < n && frames[j + 1] == frames[j] + 1) ++j;
    if (j > i) words->Append(-(frames[j] + 1), kWordsGrowHint);
    i = j + 1;
  }
}

void DecodeKeySelection(const int32_t* words, int32_t count, ChannelKey* key,
                        Tab<int32_t>* frames) {
  int32_t k[kKeyWords] = {};
  for (int32_t i = 0; i < kKeyWords && i < count; ++i) k[i] = words[i];
  *key = ChannelKey{k[0], k[1], k[2], k[3], k[4]};
  frames->Clear();
  // 64-bit, so that a damaged word such as INT32_MIN cannot overflow. `last` is the value the
  // coding runs from; `top` the highest frame kept, which every frame kept must pass, so that
  // the frames stay ascending and each can be coded again (a frame of INT32_MAX could not end
  // a run).
  int64_t last = -1, top = -1;
  for (int32_t i = kKeyWords; i < count && frames->Count() < kMaxKeySelectionFrames; ++i) {
    const int64_t b = words[i];
    if (b >= 0) {
      if (b > top && b < INT32_MAX) {
        frames->Append(static_cast<int32_t>(b));
        top = b;
      }
      last = b;
    } else {
      const int64_t end = std::min<int64_t>(-b, INT32_MAX);  // the run stops before it
      const int64_t room = kMaxKeySelectionFrames - frames->Count();
      const int64_t from = std::max(last, top) + 1;
      const int64_t stop = std::min(end, from + room);
      for (int64_t f = from; f < stop; ++f) frames->Append(static_cast<int32_t>(f));
      if (stop > from) top = stop - 1;
      last = -b;
    }
  }
}

void ShotAxs::ClearKeySelection() {
  const int32_t n = scene_->GetCount(SCENE, SCENE_KEYSEL);
  if (n > 0) scene_->Delete(n, SCENE, SCENE_KEYSEL, 0);
}

void ShotAxs::ReadKeySelection(int32_t slot, ChannelKey* key, Tab<int32_t>* frames) const {
  const int32_t len = scene_->GetLen(SCENE, SCENE_KEYSEL, slot);
  const auto* words =
      static_cast<const int32_t*>(scene_->DatumPtr(DT_KEYSELECT, len, SCENE, SCENE_KEYSEL, slot));
  DecodeKeySelection(words, words ? len / 4 : 0, key, frames);
}

void ShotAxs::WriteKeySelection(int32_t slot, const ChannelKey& key, const Tab<int32_t>& frames) {
  Tab<int32_t> words;
  EncodeKeySelection(key, frames, &words);
  scene_->Set(DT_KEYSELECT, words.Data(), 4 * words.Count(), SCENE, SCENE_KEYSEL, slot);
}

int ShotAxs::FindKeySelection(const ChannelKey& key, Tab<int32_t>* frames, int32_t* index) const {
  const int32_t n = scene_->GetCount(SCENE, SCENE_KEYSEL);
  ChannelKey entry;
  int32_t lo = 0, hi = n, at = 0;
  int found = 0;
  // Entry 0 is never a midpoint: it is compared once the range has closed on it.
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    ReadKeySelection(mid, &entry, frames);
    const int cmp = CompareChannelKeys(key, entry);
    if (cmp == 0) {
      found = 1;
      at = mid;
      break;
    }
    if (cmp < 0)
      hi = mid;
    else
      lo = mid;
  }
  if (!found && hi == 1) {
    ReadKeySelection(0, &entry, frames);
    const int cmp = CompareChannelKeys(key, entry);
    found = cmp == 0;
    at = cmp <= 0 ? 0 : 1;
  } else if (!found && hi > 1) {
    at = hi;  // above entry lo, below entry hi
  }
  if (!found) frames->Clear();
  if (index) *index = at;
  return found;
}

void ShotAxs::SelectKeys(const ChannelKey& key, const Tab<int32_t>& frames, int add) {
  Tab<int32_t> had;
  int32_t slot;
  if (!FindKeySelection(key, &had, &slot)) {
    if (!add) return;
    scene_->Insert(1, SCENE, SCENE_KEYSEL, slot);
    WriteKeySelection(slot, key, frames);
    return;
  }
  // Merge the two ascending lists: adding gives the union, removing the old frames without
  // the given ones.
  Tab<int32_t> result;
  int32_t i = 0, j = 0;
  const int32_t ng = frames.Count(), ne = had.Count();
  while (i < ng && j < ne) {
    const int32_t g = frames[i], e = had[j];
    if (g > e) {
      result.Append(e);
      ++j;
      continue;
    }
    if (add) result.Append(g);
    ++i;
    if (g == e) ++j;
  }
  if (add)
    for (; i < ng; ++i) result.Append(frames[i]);
  for (; j < ne; ++j) result.Append(had[j]);

  if (result.Count() > 0)
    WriteKeySelection(slot, key, result);
  else
    scene_->Delete(1, SCENE, SCENE_KEYSEL, slot);
}

}  // namespace molt
