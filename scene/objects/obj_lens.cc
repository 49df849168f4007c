// A camera's lens in its object row: the classic lens's constant terms, the lens kind with its
// parameter channels (converted or reset when the kind changes), the lens record handed to the
// evaluator, and the summaries the panels and scripts ask for.
#include <cmath>
#include <numbers>
#include <vector>

#include "graph/key_channels.h"
#include "lens/lens_kinds.h"
#include "lens/lens_params.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/objects/obj_axs.h"
#include "scene/objects/obj_internal.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {
namespace {

// The neutral squash field of view: ResetClassicLens stores it and LensIsDefault compares against
// it with ==, so both must use this exact constant for a freshly reset lens to count as default.
constexpr double kSquashReferenceFov = std::numbers::pi / 3;  // 60 degrees

// The kinds that keep an anamorphic distance.
bool UsesAnamorphicDistance(int32_t kind) { return kind == 3 || kind == 5 || kind == 7 || kind == 8; }

// Whether changing from kind `a` to kind `k` keeps the parameters (same family).
bool KeepsParams(int32_t a, int32_t k) {
  // Re-selecting the current kind never resets its channels. Otherwise the kinds fall into the
  // families {2,6}, {3,7}, {5,8} and 9 through 12, and only a change within one family keeps them.
  // For example, 9 to 12 keeps the channels, while 2 to 3 returns false and SetObjAdvLensType
  // resets them.
  if (k == a) return true;
  auto in = [](int32_t x, int32_t lo, int32_t hi) { return x >= lo && x <= hi; };
  if ((k == 2 || k == 6) && (a == 2 || a == 6)) return true;
  if ((k == 3 || k == 7) && (a == 3 || a == 7)) return true;
  if ((k == 5 || k == 8) && (a == 5 || a == 8)) return true;
  if (in(k, 9, 12) && in(a, 9, 12)) return true;
  return false;
}

// Reads mode byte i of the parameter modes. A row with no modes list gives 0 instead of reading
// from an attribute that is not a list.
uint8_t ModeAt(const SceneStore& s, int object, int32_t i) {
  return static_cast<uint8_t>(s.GetSafeType(OBJECT, object, kObjLensModesAttr) == DT_LIS
                                  ? GetStoreValue<uint8_t>(s, DT_CHAR, OBJECT, object,
                                                           kObjLensModesAttr, i)
                                  : 0);
}

// Sets the value of every key of a channel, keeping the frames.
void SetEveryKeyValue(SceneStore& s, int object, int attribute, double value) {
  // An attribute that is not a list gives n = 0, so nothing is written.
  const int32_t n = s.GetSafeType(OBJECT, object, attribute) == DT_LIS
                        ? s.GetCount(OBJECT, object, attribute)
                        : 0;
  for (int32_t j = 0; j < n; ++j) {
    GenKey key{};
    s.Get(DT_GENKEY, &key, sizeof(key), OBJECT, object, attribute, j);
    // Keys already at the value are skipped, so only changed keys are written back.
    if (key.v[0] == value) continue;
    key.v[0] = value;
    s.Set(DT_GENKEY, &key, sizeof(key), OBJECT, object, attribute, j);
  }
}

}  // namespace

void ObjAxs::ResetClassicLens(int32_t object, int32_t flags) {
  SceneStore& s = *doc_;
  // Only a negative flags value clears the calculation flags. -1, which NewObject passes, also has
  // every lower bit set, so each term below is reset as well.
  if (flags < 0) SetStoreInt(s, 0, OBJECT, object, OBJ_CALCLD);
  // Each bit puts one classic term at its neutral value: 0 for the distortion terms and the
  // rolling term, the origin for the centre, 1 for eccentricity and squash slope, and the
  // reference field of view for the squash.
  if (flags & 0x1) SetStoreDouble(s, 0.0, OBJECT, object, OBJ_DISTORT);
  if (flags & 0x2) SetStoreDouble(s, 0.0, OBJECT, object, kObjCubicAttr);
  if (flags & 0x4) SetStoreDouble(s, 0.0, OBJECT, object, kObjQuarticAttr);
  if (flags & 0x8) SetStorePoint(s, Point{}, OBJECT, object, kObjLensCentreAttr);
  if (flags & 0x10) SetStoreDouble(s, 1.0, OBJECT, object, kObjEccentricityAttr);
  if (flags & 0x20) SetStoreDouble(s, 1.0, OBJECT, object, kObjSquashSlopeAttr);
  if (flags & 0x40) SetStoreDouble(s, kSquashReferenceFov, OBJECT, object, kObjSquashFovAttr);
  if (flags & 0x80) SetStoreDouble(s, 0.0, OBJECT, object, kObjRollingAttr);
  if (flags & 0x40000000) SetStoreInt(s, 0, OBJECT, object, kObjClassicSpareAttr);
}

double ObjAxs::QuadraticDistortion(int32_t object) const {
  return GetStoreDouble(*doc_, OBJECT, object, OBJ_DISTORT);
}
double ObjAxs::CubicDistortion(int32_t object) const {
  return GetStoreDouble(*doc_, OBJECT, object, kObjCubicAttr);
}
double ObjAxs::QuarticDistortion(int32_t object) const {
  return GetStoreDouble(*doc_, OBJECT, object, kObjQuarticAttr);
}
// The whole flags word is overwritten. LensModelAt and LensVaries test its kCalcZooming bit.
void ObjAxs::SetCalcFlags(int32_t object, int32_t flags) {
  SetStoreInt(*doc_, flags, OBJECT, object, OBJ_CALCLD);
}
int32_t ObjAxs::GetObjAdvLensType(int32_t object) const {
  // A row with no stored kind reads as LENSTYPE_PERSP, so every branch keyed on the classic lens
  // also covers rows whose kind was never set.
  return SafeStoreInt(*doc_, LENSTYPE_PERSP, OBJECT, object, kObjLensKindAttr);
}

void ObjAxs::SetObjAdvLensType(int32_t object, int32_t kind) {
  SceneStore& s = *doc_;
  // The old kind is read before anything is stored, because both the conversion and the reset
  // decision depend on it.
  const int32_t old = GetObjAdvLensType(object);
  bool reset = false;
  // Only a kind accepted by IsLensKind converts or resets the channels. For other values the
  // channels are left as they are.
  if (OBJAXS_CHECK(IsLensKind(kind), "0")) {
    // Going from 5 or 8 to 3 or 7: channels 0–8 are copied into 9–17, and the five channels that
    // sat at 9–13 move to 18–22. Slots 0–8 keep their nodes, so slots 0–8 and 9–17 end up holding
    // the same nine coefficients.
    if ((kind == 3 || kind == 7) && (old == 5 || old == 8)) {
      // The merged kinds' nine coefficients become both the X and the Y coefficients; the
      // centre, scales and rotation move behind them.
      std::vector<NodeHdr*> tail;
      // The tail is cloned before the copy below overwrites slots 9–13; without this step it would
      // be lost. A null entry stands for an empty slot and is put back as one.
      for (int i = 0; i < 5; ++i) {
        NodeHdr* n = s.GetSafeType(OBJECT, object, kObjLensParamAttr0 + 9 + i) != DT_NUL
                         ? s.NodeAt(OBJECT, object, kObjLensParamAttr0 + 9 + i)
                         : nullptr;
        tail.push_back(n ? n->Clone() : nullptr);
      }
      for (int i = 0; i < 9; ++i) {
        NodeHdr* n = s.GetSafeType(OBJECT, object, kObjLensParamAttr0 + i) != DT_NUL
                         ? s.NodeAt(OBJECT, object, kObjLensParamAttr0 + i)
                         : nullptr;
        // Each slot gets its own clone, so the X and Y channels never share a node.
        s.PutNode(n ? n->Clone() : nullptr, OBJECT, object, kObjLensParamAttr0 + 9 + i);
      }
      for (int i = 0; i < 5; ++i) s.PutNode(tail[i], OBJECT, object, kObjLensParamAttr0 + 18 + i);
      // The fourteen bytes (nine coefficients, five tail entries) are read before a modes list may
      // be created, so a row without one reads all zeros. The bytes at 0–8 stay where they are.
      uint8_t modes[14];
      for (int i = 0; i < 14; ++i) modes[i] = ModeAt(s, object, i);
      // A row without a modes list gets one, so the Set calls below have a list to write into.
      if (s.GetSafeType(OBJECT, object, kObjLensModesAttr) != DT_LIS)
        NewStoreList(s, DT_CHAR, uint8_t{0}, OBJECT, object, kObjLensModesAttr);
      for (int i = 0; i < 9; ++i) s.Set(DT_CHAR, &modes[i], 1, OBJECT, object, kObjLensModesAttr, 9 + i);
      for (int i = 0; i < 5; ++i)
        s.Set(DT_CHAR, &modes[9 + i], 1, OBJECT, object, kObjLensModesAttr, 18 + i);
    } else {
      // Any other change resets the channels unless KeepsParams puts both kinds in one family.
      reset = !KeepsParams(old, kind);
    }
  }
  // A kind without an anamorphic distance drops a distance channel in state 1 or 2, leaving the
  // single zero default.
  if (!UsesAnamorphicDistance(kind) && AnaDistState(object) != 0) ResetAnaDist(object);
  SetStoreInt(s, kind, OBJECT, object, kObjLensKindAttr);
  // The reset runs after the new kind is stored, because InitLensParams reads the kind to size and
  // default the channels.
  if (reset) InitLensParams(object, kLensResetAll);
}

int32_t ObjAxs::InitLensParams(int32_t object, int32_t mode) {
  SceneStore& s = *doc_;
  const int32_t kind = GetObjAdvLensType(object);
  // Mode 3 rebuilds nothing. Calculated channels lose their keys, animated channels keep their
  // frames but take the kind's defaults, and manual channels are untouched. For example, three
  // channels that are calculated, animate-at-keys with 4 keys, and manual: the first is emptied,
  // the second keeps 4 keys all at the default, and 1 is returned.
  if (mode == 3) {
    const int32_t n = LensParamCount(kind);
    int32_t animated_with_keys = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int attribute = kObjLensParamAttr0 + i;
      const uint8_t m = ModeAt(s, object, i);
      if (m == kLensCalculate) {
        DeleteChannelKeys(object, attribute, 0, kDeleteEveryKey, false);
      } else if (m == kLensAnimateAtKeys || m == kLensAnimateByFrame) {
        // A channel is counted before its values are flattened. An animated channel with no keys
        // is not counted and has nothing to flatten.
        if (ListCount(object, attribute) > 0) ++animated_with_keys;
        SetEveryKeyValue(s, object, attribute, LensParamDefault(kind, i));
      }
    }
    return animated_with_keys;
  }
  if (mode == kLensResetAll) {
    // Every parameter of the kind is marked manual before ResetLensParams runs, and other modes go
    // straight to it.
    NewStoreList(s, DT_CHAR, uint8_t{0}, OBJECT, object, kObjLensModesAttr);
    const uint8_t manual = kLensManual;
    for (int32_t i = 0; i < LensParamCount(kind); ++i)
      s.Set(DT_CHAR, &manual, 1, OBJECT, object, kObjLensModesAttr, i);
  }
  return ResetLensParams(s, kind, OBJECT, object, kObjLensParamAttr0, mode);
}

void ObjAxs::ResetFlaggedLensChannels(int32_t object) {
  SceneStore& s = *doc_;
  const int32_t kind = GetObjAdvLensType(object);
  for (int32_t i = 0; i < LensParamCount(kind); ++i) {
    const int attribute = kObjLensParamAttr0 + i;
    // Unlike InitLensParams mode 3, only animate-at-keys channels keep their frames here. Every
    // other mode, including manual and animate-by-frame, loses all its keys.
    if (ModeAt(s, object, i) == kLensAnimateAtKeys)
      SetEveryKeyValue(s, object, attribute, LensParamDefault(kind, i));
    else
      DeleteChannelKeys(object, attribute, 0, kDeleteEveryKey, false);
  }
}

void ObjAxs::CopyShotLensParams(int32_t object, int32_t shot) {
  SceneStore& s = *doc_;
  // The loop count comes from the shot's kind, which is expected to equal the object's kind.
  const int32_t kind = SafeStoreInt(s, LENSTYPE_PERSP, SHOT, shot, kShotLensKindAttr);
  OBJAXS_CHECK(GetObjAdvLensType(object) == kind, "GetObjAdvLensType(o) == lensty");
  for (int32_t i = 0; i < PrepLensParamCount(kind); ++i) {
    const int to = kObjLensParamAttr0 + i, from = kShotLensParamAttr0 + i;
    // A slot that is not a list on either side is skipped, and the object's channel keeps what it
    // had.
    if (s.GetSafeType(OBJECT, object, to) != DT_LIS || s.GetSafeType(SHOT, shot, from) != DT_LIS)
      continue;
    // Clearing first means no object key at an index past the shot's count survives the copy.
    DeleteChannelKeys(object, to, 0, kDeleteEveryKey, false);
    const int32_t n = s.GetCount(SHOT, shot, from);
    for (int32_t j = 0; j < n; ++j) {
      GenKey key{};
      s.Get(DT_GENKEY, &key, sizeof(key), SHOT, shot, from, j);
      s.Set(DT_GENKEY, &key, sizeof(key), OBJECT, object, to, j);
    }
  }
}

void ObjAxs::LensModelAt(int32_t object, int frame, LensRecord* out) const {
  const SceneStore& s = *doc_;
  *out = LensRecord();
  out->kind = GetObjAdvLensType(object);
  out->squeeze = SafeStoreDouble(s, 1.0, SHOT, ShotOf(object), SHOT_SQEZ);
  // The classic lens reads only constants, so the frame is not used in this branch.
  if (out->kind == LENSTYPE_PERSP) {
    out->k2 = GetStoreDouble(s, OBJECT, object, OBJ_DISTORT);
    out->k3 = GetStoreDouble(s, OBJECT, object, kObjCubicAttr);
    out->k4 = GetStoreDouble(s, OBJECT, object, kObjQuarticAttr);
    const Point centre = GetStorePoint(s, OBJECT, object, kObjLensCentreAttr);
    out->cx = centre.x;
    out->cy = centre.y;
    const double e = GetStoreDouble(s, OBJECT, object, kObjEccentricityAttr);
    // Multiplying by |e| keeps the sign of e: e = -2 gives -4, and e = 0.5 gives 0.25.
    out->ecc2 = e * std::fabs(e);
    // With the reference field of view π/3, tan(π/6) ≈ 0.577, so fref ≈ 1.732.
    out->fref = 1.0 / std::tan(GetStoreDouble(s, OBJECT, object, kObjSquashFovAttr) / 2);
    out->slope = GetStoreDouble(s, OBJECT, object, kObjSquashSlopeAttr);
    out->zoom = (GetStoreInt(s, OBJECT, object, OBJ_CALCLD) & kCalcZooming) ? 1 : 0;
    return;
  }
  const int32_t n = LensParamCount(out->kind);
  // Other kinds are evaluated at the frame, and at most kMaxLensParams values fit in the record.
  for (int32_t i = 0; i < n && i < kMaxLensParams; ++i) out->params[i] = LensParamAt(object, i, frame);
}

bool ObjAxs::LensIsDefault(int32_t object) const {
  const SceneStore& s = *doc_;
  const int32_t kind = GetObjAdvLensType(object);
  if (kind == LENSTYPE_PERSP) {
    // Every comparison is exact against the reset values, so a term that differs only by rounding
    // makes the lens non-default.
    const Point centre = GetStorePoint(s, OBJECT, object, kObjLensCentreAttr);
    // The eccentricity and the rolling shutter are not looked at: with every term zero they
    // move nothing.
    return GetStoreDouble(s, OBJECT, object, OBJ_DISTORT) == 0 &&
           GetStoreDouble(s, OBJECT, object, kObjCubicAttr) == 0 &&
           GetStoreDouble(s, OBJECT, object, kObjQuarticAttr) == 0 && centre.x == 0 &&
           centre.y == 0 &&
           GetStoreDouble(s, OBJECT, object, kObjSquashFovAttr) == kSquashReferenceFov &&
           GetStoreDouble(s, OBJECT, object, kObjSquashSlopeAttr) == 1;
  }
  // LensParamVaries has already ruled out differing keys, so the value at frame 0 stands for the
  // whole channel.
  for (int32_t i = 0; i < LensParamCount(kind); ++i) {
    if (LensParamVaries(object, i)) return false;
    if (!(LensParamAt(object, i, 0) == LensParamDefault(kind, i))) return false;
  }
  return true;
}

bool ObjAxs::HasLensDistortion(int32_t object) const {
  const int32_t kind = GetObjAdvLensType(object);
  // Kinds 9 through 12 always count as distorting, even with every parameter at its default.
  if (kind >= 9 && kind <= 12) return true;
  return !LensIsDefault(object);
}

int32_t ObjAxs::LensVaries(int32_t object) const {
  const int32_t kind = GetObjAdvLensType(object);
  // Returns 1 or 0 rather than a bool.
  if (kind != LENSTYPE_PERSP) return LensParamsVary(object) ? 1 : 0;
  // The classic lens changes with the field of view only through zooming distortion or a
  // squash slope other than 1 (with slope 1 the vertical squash is 1 at every focal length).
  if (!(GetStoreInt(*doc_, OBJECT, object, OBJ_CALCLD) & kCalcZooming) &&
      GetStoreDouble(*doc_, OBJECT, object, kObjSquashSlopeAttr) == 1)
    return 0;
  // The solved field-of-view history is used when there is one, and the seed otherwise.
  const bool solved = HasFovHist(object);
  auto fov_at = [&](int frame) {
    double fov = 0;
    if (solved)
      FovHistAt(object, frame, &fov);
    else
      FovSeedAt(object, frame, &fov);
    return fov;
  };
  // Each frame from the shot's start to its end, inclusive, is compared exactly with the first.
  // For example, fields of view 0.8, 0.8 and 0.81 over frames 0–2 give 1.
  const int32_t start = ShotStart(object), end = ShotEnd(object);
  const double first = fov_at(start);
  for (int f = start + 1; f <= end; ++f)
    if (!(fov_at(f) == first)) return 1;
  return 0;
}

bool ObjAxs::LensParamsVary(int32_t object) const {
  const int32_t kind = GetObjAdvLensType(object);
  // The classic lens has no parameter channels, so nothing can vary.
  if (kind == LENSTYPE_PERSP) return false;
  for (int32_t i = 0; i < LensParamCount(kind); ++i)
    if (LensParamVaries(object, i)) return true;
  return false;
}

bool ObjAxs::AnyLensParamKeyAt(int32_t object, int frame) const {
  const int32_t kind = GetObjAdvLensType(object);
  if (kind == LENSTYPE_PERSP) return false;
  for (int32_t i = 0; i < LensParamCount(kind); ++i)
    if (FindLensParamKey(object, i, frame) >= 0) return true;
  return false;
}

}  // namespace molt
