// A tracker's on/off tracks: enabled (TRACKER_ENA), offset active (TRACKER_HASOFF) and
// hand-animated (TRACKER_HANDANIM), each read and written in the tracker's direction, and the
// enabled spans derived from the enable track.
#include "foundation/check.h"
#include "tracking/bin_key_track.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"
#include "tracking/trk_nodes.h"

namespace molt {
namespace {

// The keys of an on/off track of the tracker, read straight from its list.
struct OnOffKeys {
  const int32_t* keys = nullptr;
  int32_t count = 0;
  int32_t backward = 0;
};

OnOffKeys ReadOnOff(const SceneStore& s, int32_t tracker, int32_t attr) {
  const NodeTab* row = trk::Row(s, TRACKER, tracker);
  const ListHdr* list = trk::List(row, attr, DT_ENABLEKEY, 4);
  return OnOffKeys{trk::Elems<int32_t>(list), trk::Count(list), trk::Int(row, TRACKER_BWD, 0)};
}

bool OnOffAt(const SceneStore& s, int32_t tracker, int32_t attr, int frame) {
  const OnOffKeys k = ReadOnOff(s, tracker, attr);
  return BinKeyTrack::StateAt(k.keys, k.count, frame, k.backward);
}

}  // namespace

void TrkAxs::SetOnOffKey(int32_t tracker, int attribute, int frame, int on) {
  if (Refuses(tracker)) return;
  BinKeyTrack(*scene_, TRACKER, tracker, attribute).SetKey(frame, on, IsBackward(tracker));
}

// ---- Enable track

bool TrkAxs::IsEnabledAt(int32_t tracker, int frame) const {
  return OnOffAt(*scene_, tracker, TRACKER_ENA, frame);
}

void TrkAxs::SetEnableKey(int32_t tracker, int frame, int on) {
  SetOnOffKey(tracker, TRACKER_ENA, frame, on);
}

void TrkAxs::SetEnabledAt(int32_t tracker, int frame, int on) {
  if (Refuses(tracker)) return;
  const int d = IsBackward(tracker) ? -1 : 1;
  // The state of the frame after this one (in the tracking direction) is pinned with a key
  // of its own, so that only this frame changes. There is no such frame below frame 0.
  if ((d < 0 && frame <= 0) || frame + d < 0) {
    SetEnableKey(tracker, frame, on);
    return;
  }
  const bool next = IsEnabledAt(tracker, frame + d);
  SetEnableKey(tracker, frame, on);
  SetEnableKey(tracker, frame + d, next ? 1 : 0);
}

bool TrkAxs::DeleteEnableKeys(int32_t tracker, int frame, int flags) {
  return BinKeyTrack(*scene_, TRACKER, tracker, TRACKER_ENA)
             .DeleteKeys(frame, flags, IsBackward(tracker)) != 0;
}

bool TrkAxs::HasEnableKeyAt(int32_t tracker, int frame) const {
  const OnOffKeys k = ReadOnOff(*scene_, tracker, TRACKER_ENA);
  return BinKeyTrack::FindExact(k.keys, k.count, frame) >= 0;
}

void TrkAxs::EnableSpans(int32_t tracker, int first, int last, Tab<int32_t>* spans) const {
  spans->Clear();
  const OnOffKeys k = ReadOnOff(*scene_, tracker, TRACKER_ENA);
  Tab<int32_t> raw;  // pairs, in increasing order
  if (!k.backward) {
    int32_t open = -1;
    bool is_open = false;
    for (int32_t i = 0; i < k.count; ++i) {
      const int32_t f = BinKeyTrack::KeyFrame(k.keys[i]);
      if (BinKeyTrack::KeyIsOn(k.keys[i])) {
        if (!is_open) open = f, is_open = true;
      } else if (is_open) {
        raw.Append(open);
        raw.Append(f - 1);
        is_open = false;
      }
    }
    if (is_open) {
      raw.Append(open);
      raw.Append(last);
    }
  } else {
    // Walking down: an on key closes a span (its end), the next lower off key opens it.
    Tab<int32_t> down;  // pairs in decreasing order
    int32_t close = -1;
    bool is_open = false;
    for (int32_t i = k.count - 1; i >= 0; --i) {
      const int32_t f = BinKeyTrack::KeyFrame(k.keys[i]);
      if (BinKeyTrack::KeyIsOn(k.keys[i])) {
        if (!is_open) close = f, is_open = true;
      } else if (is_open) {
        down.Append(f + 1);
        down.Append(close);
        is_open = false;
      }
    }
    if (is_open) {
      down.Append(first);
      down.Append(close);
    }
    for (int32_t i = down.Count() - 2; i >= 0; i -= 2) {
      raw.Append(down[i]);
      raw.Append(down[i + 1]);
    }
  }
  // Cut to [first, last]: spans starting after last go, the last one ends at last at most;
  // with first above 0, spans ending before first go and the first one starts at first.
  for (int32_t i = 0; i + 1 < raw.Count(); i += 2) {
    int32_t a = raw[i], b = raw[i + 1];
    if (a > last) break;
    if (b > last) b = last;
    if (first != 0) {
      if (b < first) continue;
      if (a < first) a = first;
    }
    spans->Append(a);
    spans->Append(b);
  }
}

// ---- Offset-active track

bool TrkAxs::IsOffsetActiveAt(int32_t tracker, int frame) const {
  return OnOffAt(*scene_, tracker, TRACKER_HASOFF, frame);
}

void TrkAxs::SetOffsetActiveKey(int32_t tracker, int frame, int on) {
  SetOnOffKey(tracker, TRACKER_HASOFF, frame, on);
}

bool TrkAxs::DeleteOffsetActiveKeys(int32_t tracker, int frame, int flags) {
  return BinKeyTrack(*scene_, TRACKER, tracker, TRACKER_HASOFF)
             .DeleteKeys(frame, flags, IsBackward(tracker)) != 0;
}

int32_t TrkAxs::FindOffsetActiveKey(int32_t tracker, int frame) const {
  const OnOffKeys k = ReadOnOff(*scene_, tracker, TRACKER_HASOFF);
  return BinKeyTrack::FindExact(k.keys, k.count, frame);
}

bool TrkAxs::HasOffsetActiveKeys(int32_t tracker) const {
  return ReadOnOff(*scene_, tracker, TRACKER_HASOFF).count > 0;
}

// ---- Hand-animated track

bool TrkAxs::IsHandAnimatedAt(int32_t tracker, int frame) const {
  return OnOffAt(*scene_, tracker, TRACKER_HANDANIM, frame);
}

void TrkAxs::SetHandAnimatedKey(int32_t tracker, int frame, int on) {
  SetOnOffKey(tracker, TRACKER_HANDANIM, frame, on);
}

bool TrkAxs::DeleteHandKeys(int32_t tracker, int frame, int flags) {
  return BinKeyTrack(*scene_, TRACKER, tracker, TRACKER_HANDANIM)
             .DeleteKeys(frame, flags, IsBackward(tracker)) != 0;
}

}  // namespace molt
