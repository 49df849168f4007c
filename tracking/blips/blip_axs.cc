// The blip store's accessors and the making of a tracker from a blip trail.
#include "tracking/blips/blip_axs.h"

#include <cstring>

#include "foundation/check.h"
#include "graph/key_channels.h"
#include "scene/document/scene_document.h"
#include "scene/item_attr_numbers.h"
#include "scene/object_attr_numbers.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/tracker_attrs.h"
#include "tracking/tracker_config.h"
#include "tracking/tracker_records.h"

namespace molt {
namespace {

constexpr int32_t kShotNNModelAttr = 128;     // string: the shot's neural-net model, "" none
constexpr int32_t kDefaultTrackerTypePref = 422;
constexpr int32_t kSmallBlipSizeElement = 1;  // SHOT_BLIPAR element: small blip size

// Returns null for a negative shot or frame, for a row that is not a node table, for a frame at or
// past the row's count, for an entry that is not a list, and for a list whose element type or
// length is not the Blip record's. Because of those last checks, callers may read Data() as an
// array of Blip.
ListHdr* BlipListAt(const SceneStore& s, int shot, int frame) {
  if (shot < 0 || frame < 0) return nullptr;
  if (s.GetSafeType(kBlipNodeKind, shot) != DT_NOD) return nullptr;
  if (frame >= s.GetSafeCount(kBlipNodeKind, shot)) return nullptr;
  NodeHdr* node = s.NodeAt(kBlipNodeKind, shot, frame);
  if (!node || node->Type() != DT_LIS) return nullptr;
  ListHdr* list = static_cast<ListHdr*>(node);
  if (list->Elem_Type() != kBlipDatumType || list->Elem_Len() != kBlipLen) return nullptr;
  return list;
}

// The tracker channel of each SHOT_PRECHAN choice.
int32_t ChannelOfShotChannel(int32_t shot_channel) {
  static constexpr int32_t kChannels[6] = {0, 4, 1, 2, 3, 5};
  // A choice outside the table trips the check and falls back to channel 0.
  if (!MOLT_CHECK(shot_channel >= 0 && shot_channel < 6 && "unknown shot channel type")) return 0;
  return kChannels[shot_channel];
}

}  // namespace

// The default element is DefaultBlip, so every slot made by GrowTo starts as an empty element
// (type -1). A count of zero or less leaves the list empty.
ListHdr* NewBlipList(int32_t count) {
  const Blip def = DefaultBlip();
  ListHdr* list = new ListHdr(kBlipDatumType, &def, kBlipLen);
  if (count > 0) list->GrowTo(count);
  return list;
}

int32_t BlipAxs::FrameBound(int shot) const {
  const SceneStore& s = *doc_;
  const int32_t frames = SafeStoreInt(s, 0, SHOT, shot, SHOT_FRAMECNT);
  const int32_t intlc = SafeStoreInt(s, 0, SHOT, shot, SHOT_INTLC);
  // For example, 100 frames in field mode 1 give 200 frame indices.
  return (intlc == 1 || intlc == 2) ? 2 * frames : frames;
}

bool BlipAxs::IsSkipped(int shot, int frame) const {
  const SceneStore& s = *doc_;
  // A shot without a skip list, or a frame past the list's end, counts as not skipped.
  if (s.GetSafeType(SHOT, shot, SHOT_SKIPFRAME) != DT_LIS) return false;
  if (frame < 0 || frame >= s.GetSafeCount(SHOT, shot, SHOT_SKIPFRAME)) return false;
  char skip = 0;
  s.Get(DT_CHAR, &skip, 1, SHOT, shot, SHOT_SKIPFRAME, frame);
  return skip != 0;
}

bool BlipAxs::HasFrameList(int shot, int frame) const {
  return BlipListAt(*doc_, shot, frame) != nullptr;
}

void BlipAxs::EnsureFrameList(int shot, int frame) {
  // A negative frame would name the shot's whole row.
  if (frame < 0 || HasFrameList(shot, frame)) return;
  SceneStore& s = *doc_;
  // The row's node table is created before the list, since NewList puts the list inside it.
  if (s.GetSafeType(kBlipNodeKind, shot) != DT_NOD) s.NewNodeTab(kBlipNodeKind, shot);
  const Blip def = DefaultBlip();
  s.NewList(kBlipDatumType, &def, kBlipLen, kBlipNodeKind, shot, frame);
}

void BlipAxs::ResetBlips(int shot, int frame) {
  SceneStore& s = *doc_;
  // A negative frame replaces the whole row with a new empty table.
  if (frame < 0) {
    s.NewNodeTab(kBlipNodeKind, shot);
    return;
  }
  ListHdr* list = BlipListAt(s, shot, frame);
  // The list itself stays, now empty, so HasFrameList is still true for this frame afterwards.
  if (list && list->Count() > 0) s.Delete(list->Count(), kBlipNodeKind, shot, frame, 0);
}

void BlipAxs::PutFrameList(int shot, int frame, ListHdr* list) {
  SceneStore& s = *doc_;
  if (frame < 0) {
    // The list is always taken: with a frame the store cannot address, it is deleted here.
    delete list;
    return;
  }
  if (s.GetSafeType(kBlipNodeKind, shot) != DT_NOD) s.NewNodeTab(kBlipNodeKind, shot);
  s.PutNode(list, kBlipNodeKind, shot, frame);
}

int32_t BlipAxs::BlipCount(int shot, int frame) const {
  const ListHdr* list = BlipListAt(*doc_, shot, frame);
  return list ? list->Count() : 0;
}

Blip BlipAxs::GetBlip(int shot, int frame, int index) const {
  const ListHdr* list = BlipListAt(*doc_, shot, frame);
  if (!list || index < 0 || index >= list->Count()) return DefaultBlip();
  Blip b;
  // The element is copied out, so the caller's value stays valid when the list changes.
  std::memcpy(&b, list->Data() + static_cast<int64_t>(index) * kBlipLen, kBlipLen);
  return b;
}

const Blip* BlipAxs::FrameBlips(int shot, int frame) const {
  const ListHdr* list = BlipListAt(*doc_, shot, frame);
  // An empty list also gives null, so callers take the length from BlipCount.
  if (!list || list->Count() == 0) return nullptr;
  return reinterpret_cast<const Blip*>(list->Data());
}

Blip* BlipAxs::MutableFrameBlips(int shot, int frame) {
  ListHdr* list = BlipListAt(*doc_, shot, frame);
  if (!list || list->Count() == 0) return nullptr;
  return reinterpret_cast<Blip*>(list->Data());
}

void BlipAxs::SetBlip(int shot, int frame, int index, const Blip& blip) {
  // Negative positions are ignored rather than creating a list.
  if (frame < 0 || index < 0) return;
  EnsureFrameList(shot, frame);
  doc_->Set(kBlipDatumType, &blip, kBlipLen, kBlipNodeKind, shot, frame, index);
}

int32_t* BlipAxs::TrackerFromBlip(int32_t* out, int object, int frame, int blip) {
  SceneDocument& doc = *doc_;
  TrkAxs& trk = doc.trackers();
  const int32_t shot = GetStoreInt(doc, OBJECT, object, OBJ_SHOT);
  const int32_t t = trk.NewTracker(object);
  *out = t;
  const int32_t len = FrameBound(shot);
  // The tracker's unique id, which each blip of the trail gets in Blip::trk.
  const UniqueId uid = GetStoreId(doc, TRACKER, t, TRACKER_RUID);

  // Back to the start of the trail. Skipped frames and frames without a list are passed over
  // with the same blip index.
  int32_t f = frame, b = blip;
  // The walk stops on the trail's first blip, the one with previous < 0, and f is left on that
  // blip's frame. For example, blip 5 on frame 10 with previous 3 leads to frame 9; if blip 3
  // there has no previous, the start is frame 9, blip 3.
  while (b >= 0) {
    if (!MOLT_CHECK(f >= 0 && "frm >= 0")) break;
    if (!IsSkipped(shot, f) && HasFrameList(shot, f)) {
      const Blip cur = GetBlip(shot, f, b);
      if (cur.previous < 0) break;
      b = cur.previous;
    }
    --f;
  }
  // If the walk ran past frame 0, the start is clamped to frame 0.
  if (f < 0) f = 0;
  // The trail's start blip and frame are recorded on the tracker.
  SetStoreInt(doc, b, TRACKER, t, TRACKER_BLIP);
  SetStoreInt(doc, f, TRACKER, t, TRACKER_BLFRM);

  StringBuf model;
  // The model text stays empty unless the shot holds the string attribute.
  if (doc.GetSafeType(SHOT, shot, kShotNNModelAttr) == DT_STR)
    GetStoreText(doc, &model, SHOT, shot, kShotNNModelAttr);
  SetStoreText(doc, model.Text(), TRACKER, t, TRACKER_NNMODEL);

  SetStoreInt(doc, ChannelOfShotChannel(SafeStoreInt(doc, 0, SHOT, shot, SHOT_PRECHAN)),
              TRACKER, t, TRACKER_CHANNEL);

  const Blip start = GetBlip(shot, f, b);
  // Neural or corner blips take the default tracker type from the preferences. Any other blip
  // takes 1 + its BLIP_LIGHT bit, so 1 for a dark blip and 2 for a light one.
  trk.SetType(t, (start.type & (BLIP_NEURAL | BLIP_CORNER)) ? PrefInt(kDefaultTrackerTypePref)
                                                            : (start.type & 1) + 1);

  // The small blip size is turned from pixels into normalised width. For example, 9 across 1920
  // pixels gives 9 * 2 / 1920 = 0.009375; the vertical size is that value times the shot aspect.
  const double s = SafeStoreInt(doc, 0, SHOT, shot, SHOT_BLIPAR, kSmallBlipSizeElement) * 2.0 /
                   doc.shot_runtimes().Width(shot);
  GenKey size_default{};
  doc.GetListDefault(DT_GENKEY, &size_default, sizeof(GenKey), TRACKER, t, TRACKER_SIZE);
  size_default.v[0] = s;
  size_default.v[1] = s * trk.ShotAspect(t);
  doc.SetListDefault(DT_GENKEY, &size_default, sizeof(GenKey), TRACKER, t, TRACKER_SIZE);

  trk.SetSearchDefault(t, Point{0, 0});
  trk.SetEnableKey(t, f, 1);

  // Forward along the trail.
  while (b >= 0) {
    // The forward walk ends at the following link -1, at a frame with no list, or at the frame
    // bound.
    if (!MOLT_CHECK(f < len && "frm < len")) break;
    if (IsSkipped(shot, f)) {
      // A skipped frame gets a visited record with a zero position and weight 0, and the blip
      // index carries over to the next frame.
      trk.SetHistAt(t, f, kHistVisited, Point{0, 0}, 0.0, 1);
    } else {
      if (!HasFrameList(shot, f)) break;
      Blip cur = GetBlip(shot, f, b);
      cur.trk = uid;
      SetBlip(shot, f, b, cur);
      const Point pos{cur.u, cur.v};
      trk.SetKey(t, f, pos, 1);
      // The record's weight is the blip's figure of merit, amplitude / 65535.
      trk.SetHistAt(t, f, kHistVisited | kHistEnabled | kHistValid | kHistKey, pos,
                    cur.amplitude / 65535.0, 1);
      b = cur.following;
    }
    ++f;
  }
  trk.SetEnableKey(t, f, 0);
  // TRACKER_DONE is set to 1 once the tracker has been built.
  SetStoreInt(doc, 1, TRACKER, t, TRACKER_DONE);
  return out;
}

void BlipAxs::SetDefaultBlipParams(int shot, int flags) { InitBlipParams(*doc_, shot, flags); }

}  // namespace molt
