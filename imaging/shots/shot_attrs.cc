// The shot accessors; see shot_attrs.h.
#include "imaging/shots/shot_attrs.h"

#include "graph/key_channels.h"
#include "imaging/shots/shot_reads.h"
#include "scene/datum_types.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {

namespace {

// True only when the row holds this attribute as a list; readers check it before building a
// GenKeyTrack, so an attribute the row lacks, or holds as another type, answers the neutral value
// instead.
bool IsList(const SceneStore& scene, int shot, int32_t attr) {
  return scene.GetSafeType(SHOT, shot, attr) == DT_LIS;
}

}  // namespace

// Answers missing when the row lacks the attribute, as the header's rule for older scenes
// requires.
int32_t ShotAttrs::Int(int shot, int32_t attr, int32_t missing) const {
  return SafeStoreInt(scene_, missing, SHOT, shot, attr);
}
double ShotAttrs::Double(int shot, int32_t attr, double missing) const {
  return SafeStoreDouble(scene_, missing, SHOT, shot, attr);
}
void ShotAttrs::SetInt(int shot, int32_t attr, int32_t v) {
  SetStoreInt(scene_, v, SHOT, shot, attr);
}
void ShotAttrs::SetDouble(int shot, int32_t attr, double v) {
  SetStoreDouble(scene_, v, SHOT, shot, attr);
}
// A null pointer is written as the empty string, so SetStoreText always receives text.
void ShotAttrs::SetText(int shot, int32_t attr, const char* v) {
  SetStoreText(scene_, v ? v : "", SHOT, shot, attr);
}

// Writes one element of the SHOT_BLIPAR node table rather than a whole attribute.
void ShotAttrs::SetBigBlipDensity(int shot, double v) {
  SetStoreDouble(scene_, v, SHOT, shot, SHOT_BLIPAR, SHOT_BLIPAR_BIGDENS);
}
void ShotAttrs::SetSmallBlipDensity(int shot, double v) {
  SetStoreDouble(scene_, v, SHOT, shot, SHOT_BLIPAR, SHOT_BLIPAR_SMLDENS);
}

void ShotAttrs::PreColorMapName(int shot, StringBuf* out) const {
  GetStoreText(scene_, out, SHOT, shot, SHOT_PRECOLORNAME);
}

void ShotAttrs::GetPadding(int shot, double out[4]) const { ShotReads(scene_, shot).Padding(out); }

// Relies on the four padding attributes being consecutive: left 29, top 30, right 31, bottom 32,
// so padding[i] lands at SHOT_PREPADL + i.
void ShotAttrs::SetPadding(int shot, const double padding[4]) {
  for (int32_t i = 0; i < 4; ++i) SetDouble(shot, SHOT_PREPADL + i, padding[i]);
}

void ShotAttrs::GetColorQuad(int shot, double out[4]) const {
  ShotReads(scene_, shot).ColorQuad(out);
}

// The quad goes to elements 0 to 3 of the curve-range attribute, in the header's order.
void ShotAttrs::SetColorQuad(int shot, const double quad[4]) {
  for (int32_t i = 0; i < 4; ++i)
    SetStoreDouble(scene_, quad[i], SHOT, shot, kShotCurveRangeAttr, i);
}

// ---- Key channels

double ShotAttrs::ChannelAt(int shot, int32_t attr, int32_t frame) const {
  // An absent channel answers 0 without building a track.
  if (!IsList(scene_, shot, attr)) return 0;
  // The 1 is the component count; the levels use 3 and the region of interest 2.
  GenKeyTrack track(scene_, 1, SHOT, shot, attr);
  return track.Eval1(frame);
}

void ShotAttrs::SetChannelKey(int shot, int32_t attr, int32_t frame, double value) {
  GenKeyTrack track(scene_, 1, SHOT, shot, attr);
  track.SetKey1(frame, value);
}

int32_t ShotAttrs::DeleteChannelKeys(int shot, int32_t attr, int32_t frame, int32_t flags) {
  GenKeyTrack track(scene_, 1, SHOT, shot, attr);
  // Passing false means a channel emptied by the deletion stays empty, unlike the levels and
  // region deletes, which pass true and get a default back.
  return track.DeleteKeys(frame, flags, false);
}

int32_t ShotAttrs::FindChannelKey(int shot, int32_t attr, int32_t frame) const {
  // -1 here matches KeyIndexAt's answer for no key on the frame.
  if (!IsList(scene_, shot, attr)) return -1;
  GenKeyTrack track(scene_, 1, SHOT, shot, attr);
  return track.KeyIndexAt(frame);
}

bool ShotAttrs::GetLevelsKey(int shot, int32_t frame, double* black, double* middle,
                             double* white) const {
  *black = 0;
  *middle = 0.5;
  *white = 1;
  // The defaults are set above, so every false return leaves (0, 0.5, 1) in the outputs.
  if (!IsList(scene_, shot, SHOT_PRELEVTRK)) return false;
  GenKeyTrack track(scene_, 3, SHOT, shot, SHOT_PRELEVTRK);
  if (track.count() == 0) return false;
  double v[3];
  // Eval3 interpolates between keys: with keys at 10 and 20, frame 15 fills all three values, yet
  // the function returns false.
  track.Eval3(frame, v);
  *black = v[0];
  *middle = v[1];
  *white = v[2];
  return track.KeyIndexAt(frame) >= 0;
}

void ShotAttrs::SetPreLevelsKey(int shot, int32_t frame, double black, double middle,
                                double white) {
  GenKeyTrack track(scene_, 3, SHOT, shot, SHOT_PRELEVTRK);
  const double v[3] = {black, middle, white};
  // All three components go into one key, so black, middle and white stay keyed together.
  track.SetKey3(frame, v);
}

void ShotAttrs::DeleteLevelsKeys(int shot, int32_t frame, int32_t flags) {
  GenKeyTrack track(scene_, 3, SHOT, shot, SHOT_PRELEVTRK);
  track.DeleteKeys(frame, flags, true);
}

// Starts from RoiKey's defaults, (0, 0, 1, 1), which is what every false return leaves.
bool ShotAttrs::GetROIKey(int shot, int32_t frame, RoiKey* out) const {
  *out = RoiKey();
  if (!IsList(scene_, shot, SHOT_PREROICTR)) return false;
  GenKeyTrack centre(scene_, 2, SHOT, shot, SHOT_PREROICTR);
  if (centre.count() == 0) return false;
  double c[2];
  centre.Eval2(frame, c);
  out->centre_x = c[0];
  out->centre_y = c[1];
  // The size is optional; without SHOT_PREROISIZ, width and height stay 1.
  if (IsList(scene_, shot, SHOT_PREROISIZ)) {
    GenKeyTrack size(scene_, 2, SHOT, shot, SHOT_PREROISIZ);
    double s[2];
    size.Eval2(frame, s);
    out->width = s[0];
    out->height = s[1];
  }
  // Only the centre decides the answer: a key on the size channel alone at this frame still gives
  // false.
  return centre.KeyIndexAt(frame) >= 0;
}

// Both channels are keyed at the same frame so centre and size keys stay paired.
void ShotAttrs::SetROIKey(int shot, int32_t frame, const RoiKey& roi) {
  GenKeyTrack centre(scene_, 2, SHOT, shot, SHOT_PREROICTR);
  const double c[2] = {roi.centre_x, roi.centre_y};
  centre.SetKey2(frame, c);
  GenKeyTrack size(scene_, 2, SHOT, shot, SHOT_PREROISIZ);
  const double s[2] = {roi.width, roi.height};
  size.SetKey2(frame, s);
}

// Deletes from both channels with the same flags, each restoring its default when emptied.
void ShotAttrs::DeleteROIKeys(int shot, int32_t frame, int32_t flags) {
  GenKeyTrack centre(scene_, 2, SHOT, shot, SHOT_PREROICTR);
  centre.DeleteKeys(frame, flags, true);
  GenKeyTrack size(scene_, 2, SHOT, shot, SHOT_PREROISIZ);
  size.DeleteKeys(frame, flags, true);
}

// ---- Derived values

int32_t ShotAttrs::OutputDepth(int shot) const { return ShotReads(scene_, shot).OutputDepth(); }

bool ShotAttrs::UsesAlpha(int shot) const { return ShotReads(scene_, shot).UsesAlpha() != 0; }

void ShotAttrs::TruncateSkipFrames(int shot, int32_t n) {
  // Nothing happens when the list is absent or n is negative.
  if (!IsList(scene_, shot, SHOT_SKIPFRAME) || n < 0) return;
  const int32_t count = scene_.GetCount(SHOT, shot, SHOT_SKIPFRAME);
  // With count 100 and n 40, this deletes 60 elements starting at index 40, leaving 0 to 39; when
  // count is at most n, nothing is deleted.
  if (count > n) scene_.Delete(count - n, SHOT, shot, SHOT_SKIPFRAME, n);
}

void ShotAttrs::InsertSplineAt(int shot, int32_t position, int32_t spline) {
  // Opens an empty slot first, then fills it; writing before inserting would overwrite the spline
  // already at that position.
  scene_.Insert(1, SHOT, shot, SHOT_SPLINES, position);
  SetStoreInt(scene_, spline, SHOT, shot, SHOT_SPLINES, position);
}

int32_t ShotAttrs::RemoveSplineAt(int shot, int32_t position) {
  // Read before the delete, because the element is gone afterwards.
  const int32_t spline = GetStoreInt(scene_, SHOT, shot, SHOT_SPLINES, position);
  scene_.Delete(1, SHOT, shot, SHOT_SPLINES, position);
  return spline;
}

}  // namespace molt
