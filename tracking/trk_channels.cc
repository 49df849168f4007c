// A tracker's animated channels, read and keyed through key-channel views: the offset, the
// pattern size and aspect, the search margin, the solver weight, the two auxiliary crosshair
// channels and the illumination.
#include <algorithm>
#include <cmath>

#include "foundation/check.h"
#include "graph/key_channels.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// This is the lower bound that AspectAt, SetSizeAt and SetAspectAt clamp to, so that their square
// roots and ratios stay finite.
constexpr double kMinSizeOrAspect = 1e-6;

// The frame's key index in a view, or -1.
int32_t FindIn(const GenKeyView& view, int frame) {
  const GenKey* keys = view.keys();
  const GenKey* end = keys + view.count();
  // Binary search over keys in frame order finds the first key at or after the frame. With keys at
  // frames {2,5,9}, frame 5 gives index 1; frame 6 stops at index 2, whose frame differs, so the
  // result is -1.
  const GenKey* at = std::partition_point(keys, end, [&](const GenKey& k) { return k.frame < frame; });
  return at != end && at->frame == frame ? static_cast<int32_t>(at - keys) : -1;
}

// Whether the tracker has the channel (a damaged or much older scene may lack one, which then
// reads as zero, without a failed check).
bool HasChannel(const SceneStore& s, int32_t tracker, int32_t attr) {
  // The channel counts as present only when the attribute has list type DT_LIS.
  return s.GetSafeType(TRACKER, tracker, attr) == DT_LIS;
}

Point Eval2At(SceneStore& s, int32_t tracker, int32_t attr, int frame) {
  // A missing channel evaluates to (0,0) without building a view.
  if (!HasChannel(s, tracker, attr)) return Point{};
  GenKeyTrack view(s, 2, TRACKER, tracker, attr);
  double v[2];
  view.Eval2(frame, v);
  return Point{v[0], v[1]};
}

void Key2(SceneStore& s, int32_t tracker, int32_t attr, int frame, const Point& p) {
  const double v[2] = {p.x, p.y};
  // Sets or replaces the key at this frame with both components.
  GenKeyTrack(s, 2, TRACKER, tracker, attr).SetKey2(frame, v);
}

int32_t FindChannelKey(SceneStore& s, int32_t tracker, int32_t attr, int frame) {
  // A missing channel reports no key (-1).
  if (!HasChannel(s, tracker, attr)) return -1;
  return FindIn(GenKeyTrack(s, 1, TRACKER, tracker, attr), frame);
}

bool DeleteChannelKeys(SceneStore& s, int32_t tracker, int32_t attr, int frame, int flags,
                       bool keep_one) {
  // DeleteKeys returns a count, so nonzero means at least one key was removed.
  return GenKeyTrack(s, 1, TRACKER, tracker, attr).DeleteKeys(frame, flags, keep_one) != 0;
}

}  // namespace

// ---- Offset

Point TrkAxs::OffsetAt(int32_t tracker, int frame) const {
  return Eval2At(*scene_, tracker, TRACKER_OFFSET, frame);
}

void TrkAxs::PutOffsetKey(int32_t tracker, int frame, const Point& offset) {
  // Refused trackers are left unchanged, while the readers above have no such guard.
  if (Refuses(tracker)) return;
  Key2(*scene_, tracker, TRACKER_OFFSET, frame, offset);
}

bool TrkAxs::DeleteOffsetKeys(int32_t tracker, int frame, int flags) {
  return DeleteChannelKeys(*scene_, tracker, TRACKER_OFFSET, frame, flags, false);
}

int32_t TrkAxs::FindOffsetKey(int32_t tracker, int frame) const {
  return FindChannelKey(*scene_, tracker, TRACKER_OFFSET, frame);
}

void TrkAxs::KeyPriorOffset(int32_t tracker, int frame) {
  // The prior frame is the one tracked just before this one: frame + 1 for a backward tracker and
  // frame - 1 for a forward one.
  const int prior = IsBackward(tracker) ? frame + 1 : frame - 1;
  if (prior < ShotStart(tracker) || prior > ShotEnd(tracker)) return;
  // Acts only when the offset is active on both frames.
  if (!IsOffsetActiveAt(tracker, frame) || !IsOffsetActiveAt(tracker, prior)) return;
  // Keying the prior frame with its current evaluated value pins it there, so a later key at this
  // frame leaves the prior frame's offset as it was.
  PutOffsetKey(tracker, prior, OffsetAt(tracker, prior));
}

// ---- Pattern size and aspect

Point TrkAxs::SizeRawAt(int32_t tracker, int frame) const {
  return Eval2At(*scene_, tracker, TRACKER_SIZE, frame);
}

double TrkAxs::SizeAt(int32_t tracker, int frame) const {
  const Point wh = SizeRawAt(tracker, frame);
  // Size is the geometric mean of width and height, with the product divided by the shot aspect.
  // For example, width 0.2, height 0.3 and aspect 1.5 give sqrt(0.06 / 1.5) = 0.2.
  return std::sqrt(std::fabs(wh.x * wh.y) / ShotAspect(tracker));
}

double TrkAxs::AspectAt(int32_t tracker, int frame) const {
  const Point wh = SizeRawAt(tracker, frame);
  // Aspect is width over height times the shot aspect, and a zero height falls to the floor. For
  // example, 1.5 * 0.2 / 0.3 = 1.0.
  const double a = wh.y != 0 ? ShotAspect(tracker) * wh.x / wh.y : kMinSizeOrAspect;
  return a > kMinSizeOrAspect ? a : kMinSizeOrAspect;
}

void TrkAxs::SetSizeAt(int32_t tracker, int frame, double size) {
  if (Refuses(tracker)) return;
  const double A = ShotAspect(tracker);
  const Point wh = SizeRawAt(tracker, frame);
  // A pattern without a width or height has no aspect to keep: it becomes square in pixels.
  double a = (wh.x == 0 || wh.y == 0) ? 1.0 : A * wh.x / wh.y;
  // The test is written as !(x >= floor) so that a NaN also falls to the floor.
  if (!(a >= kMinSizeOrAspect)) a = kMinSizeOrAspect;
  if (!(size >= kMinSizeOrAspect)) size = kMinSizeOrAspect;
  const double r = std::sqrt(a);
  // This inverts SizeAt and AspectAt: width r*size and height size/r*A. With size 0.2, a = 1 and A
  // = 1.5 the key is (0.2, 0.3).
  Key2(*scene_, tracker, TRACKER_SIZE, frame, Point{r * size, size / r * A});
}

void TrkAxs::SetAspectAt(int32_t tracker, int frame, double aspect) {
  if (Refuses(tracker)) return;
  const double A = ShotAspect(tracker);
  const Point wh = SizeRawAt(tracker, frame);
  // Keeps the current size, computed as in SizeAt, while replacing the aspect.
  const double s = std::sqrt(std::fabs(wh.x * wh.y) / A);
  if (!(aspect >= kMinSizeOrAspect)) aspect = kMinSizeOrAspect;
  const double r = std::sqrt(aspect);
  Key2(*scene_, tracker, TRACKER_SIZE, frame, Point{r * s, s / r * A});
}

void TrkAxs::SetSizeAspectAt(int32_t tracker, int frame, double size, double aspect) {
  if (Refuses(tracker)) return;
  const double A = ShotAspect(tracker);
  // Unlike the single setters, neither value is clamped here, so the aspect must be positive.
  const double r = std::sqrt(aspect);
  Key2(*scene_, tracker, TRACKER_SIZE, frame, Point{size * r, size / r * A});
}

void TrkAxs::PutSizeKey(int32_t tracker, int frame, const Point& wh) {
  if (Refuses(tracker)) return;
  // Writes the raw width and height with no conversion from size and aspect.
  Key2(*scene_, tracker, TRACKER_SIZE, frame, wh);
}

bool TrkAxs::DeleteSizeKeys(int32_t tracker, int frame, int flags) {
  return DeleteChannelKeys(*scene_, tracker, TRACKER_SIZE, frame, flags, false);
}

int32_t TrkAxs::FindSizeKey(int32_t tracker, int frame) const {
  return FindChannelKey(*scene_, tracker, TRACKER_SIZE, frame);
}

// ---- Search margin

Point TrkAxs::SearchAt(int32_t tracker, int frame) const {
  // The search margin is read as raw two-component values.
  return Eval2At(*scene_, tracker, TRACKER_XSRCH, frame);
}

void TrkAxs::PutSearchKey(int32_t tracker, int frame, const Point& margin) {
  if (Refuses(tracker)) return;
  Key2(*scene_, tracker, TRACKER_XSRCH, frame, margin);
}

bool TrkAxs::DeleteSearchKeys(int32_t tracker, int frame, int flags) {
  return DeleteChannelKeys(*scene_, tracker, TRACKER_XSRCH, frame, flags, false);
}

int32_t TrkAxs::FindSearchKey(int32_t tracker, int frame) const {
  return FindChannelKey(*scene_, tracker, TRACKER_XSRCH, frame);
}

Point TrkAxs::SearchDefault(int32_t tracker) const {
  GenKey def{};
  // A missing channel yields (0,0), which SetDone treats as having no margin.
  if (scene_->GetSafeType(TRACKER, tracker, TRACKER_XSRCH) != DT_LIS) return Point{};
  scene_->GetListDefault(DT_GENKEY, &def, sizeof(def), TRACKER, tracker, TRACKER_XSRCH);
  return Point{def.v[0], def.v[1]};
}

void TrkAxs::SetSearchDefault(int32_t tracker, const Point& margin) {
  if (scene_->GetSafeType(TRACKER, tracker, TRACKER_XSRCH) != DT_LIS) return;
  GenKey def{};
  // Reads the whole default first, so the key's other fields survive the write.
  scene_->GetListDefault(DT_GENKEY, &def, sizeof(def), TRACKER, tracker, TRACKER_XSRCH);
  def.v[0] = margin.x;
  def.v[1] = margin.y;
  scene_->SetListDefault(DT_GENKEY, &def, sizeof(def), TRACKER, tracker, TRACKER_XSRCH);
}

// ---- Weight

double TrkAxs::WeightAt(int32_t tracker, int frame) const {
  // A missing weight channel reads as 0.
  if (!HasChannel(*scene_, tracker, TRACKER_WEIGHT)) return 0;
  return GenKeyTrack(*scene_, 1, TRACKER, tracker, TRACKER_WEIGHT).Eval1(frame);
}

void TrkAxs::SetWeightKey(int32_t tracker, int frame, double weight) {
  GenKeyTrack(*scene_, 1, TRACKER, tracker, TRACKER_WEIGHT).SetKey1(frame, weight);
}

int32_t TrkAxs::FindWeightKey(int32_t tracker, int frame) const {
  return FindChannelKey(*scene_, tracker, TRACKER_WEIGHT, frame);
}

bool TrkAxs::DeleteWeightKeys(int32_t tracker, int frame, int flags) {
  // Weight is the only channel here that passes keep_one as true.
  return DeleteChannelKeys(*scene_, tracker, TRACKER_WEIGHT, frame, flags, true);
}

// ---- Auxiliary channels

Point TrkAxs::AuxKeyAt(int n, int32_t tracker, int frame) const {
  // Only auxiliary channels 0 and 1 exist, and any other n fails the check and returns an empty
  // value.
  if (!MOLT_CHECK(n == 0 || n == 1)) return Point{};
  // The two auxiliary channels are consecutive attributes starting at TRACKER_AUX0.
  return Eval2At(*scene_, tracker, TRACKER_AUX0 + n, frame);
}

void TrkAxs::SetAuxKey(int n, int32_t tracker, int frame, const Point& value) {
  if (!MOLT_CHECK(n == 0 || n == 1)) return;
  Key2(*scene_, tracker, TRACKER_AUX0 + n, frame, value);
}

bool TrkAxs::HasAuxKeyAt(int n, int32_t tracker, int frame) const {
  if (!MOLT_CHECK(n == 0 || n == 1)) return false;
  return FindChannelKey(*scene_, tracker, TRACKER_AUX0 + n, frame) >= 0;
}

bool TrkAxs::HasAuxKeys(int n, int32_t tracker) const {
  if (!MOLT_CHECK(n == 0 || n == 1)) return false;
  // Returns true only if the channel exists and holds at least one key.
  return HasChannel(*scene_, tracker, TRACKER_AUX0 + n) &&
         GenKeyTrack(*scene_, 1, TRACKER, tracker, TRACKER_AUX0 + n).count() > 0;
}

// ---- Illumination

Vector TrkAxs::IllumAt(int32_t tracker, int frame) const {
  double c[3];
  for (int i = 0; i < 3; ++i) {
    // Each colour component is its own one-component channel starting at TRACKER_ILLUMR.
    c[i] = HasChannel(*scene_, tracker, TRACKER_ILLUMR + i)
               ? GenKeyTrack(*scene_, 1, TRACKER, tracker, TRACKER_ILLUMR + i).Eval1(frame)
               : 0;
    // Negative values clamp to 0, so (0.8, -0.1, 1.2) reads as (0.8, 0, 1.2).
    if (c[i] < 0) c[i] = 0;
  }
  return Vector{c[0], c[1], c[2]};
}

void TrkAxs::SetIllumKey(int32_t tracker, int frame, const Vector& rgb) {
  const double c[3] = {rgb.x, rgb.y, rgb.z};
  // Keys all three channels at the same frame without clamping, because IllumAt clamps on read.
  for (int i = 0; i < 3; ++i)
    GenKeyTrack(*scene_, 1, TRACKER, tracker, TRACKER_ILLUMR + i).SetKey1(frame, c[i]);
}

bool TrkAxs::HasIllumination(int32_t tracker) const {
  // A key on any one component is enough to count as having illumination.
  for (int i = 0; i < 3; ++i)
    if (HasChannel(*scene_, tracker, TRACKER_ILLUMR + i) &&
        GenKeyTrack(*scene_, 1, TRACKER, tracker, TRACKER_ILLUMR + i).count() > 0)
      return true;
  return false;
}

}  // namespace molt
