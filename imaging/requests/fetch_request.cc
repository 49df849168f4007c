// FetchRequest: building from a shot row, copying and comparing; see fetch_request.h.
#include "imaging/requests/fetch_request.h"

#include <cmath>

#include "foundation/check.h"
#include "imaging/requests/request_tables.h"
#include "scene/shot_attr_numbers.h"
#include "imaging/shots/shot_reads.h"
#include "scene/datum_types.h"
#include "scene/pref_globals.h"

namespace molt {

namespace {

// The default field of view for a stabilisation sample when the shot has no value for it.
constexpr double kQuarterPi = 0.7853981633974483;
// The lens subsystem's name of the classic lens type, which the consistency check names.
constexpr int32_t LENSTYPE_PERSP = kClassicLensType;

// Lens types 9 to 12 always need a warp and always get stabilisation samples, whatever the
// stabilisation flags say.
bool IsFisheye(int32_t lens_type) { return lens_type >= 9 && lens_type <= 12; }

// Written as !(a == b) so that a NaN never equals itself: any NaN in either array makes the
// requests differ.
bool SameDoubles(const double* a, const double* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

bool SameTabs(const Tab<double>& a, const Tab<double>& b) {
  // The counts are compared first, so SameDoubles reads only within both tables.
  return a.Count() == b.Count() && SameDoubles(a.Data(), b.Data(), a.Count());
}

// Whether parameters [from, to) of the table all equal v (a parameter the table lacks never
// does: without its lens subsystem a request cannot tell, and processes).
bool ParamsAre(const Tab<double>& p, int32_t from, int32_t to, double v) {
  for (int32_t i = from; i < to; ++i)
    if (i >= p.Count() || !(p[i] == v)) return false;
  return true;
}

}  // namespace

StabSample StabSample::Neutral() {
  // Every value is zero except a 1 and a quarter pi, the same defaults SampleAt uses for scale and
  // field of view.
  StabSample s = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, kQuarterPi, 0}};
  return s;
}

FetchRequest::FetchRequest() = default;

FetchRequest::FetchRequest(const FetchRequest& other) { CopyFrom(other); }

// Without the self-check, ReleaseTables would drop this request's own table references before
// CopyFrom copied them.
FetchRequest& FetchRequest::operator=(const FetchRequest& other) {
  if (this != &other) {
    ReleaseTables();
    CopyFrom(other);
  }
  return *this;
}

FetchRequest::~FetchRequest() { ReleaseTables(); }

// The pointers are cleared whether or not the services are present, so a later destructor or
// assignment never releases the same table twice.
void FetchRequest::ReleaseTables() {
  if (lensTable) {
    if (const LensTableServices* lens = LensTables()) lens->release(lensTable);
    lensTable = nullptr;
  }
  if (colorTable) {
    if (const ColorTableServices* colour = ColorTables()) colour->release(colorTable);
    colorTable = nullptr;
  }
}

// Expects both table pointers to hold nothing of their own yet (a new object, or one just
// released); every shared table gets add_ref, so each copy owns one reference that its
// ReleaseTables drops.
void FetchRequest::CopyFrom(const FetchRequest& o) {
  frame = o.frame;
  wantAlpha = o.wantAlpha;
  srcDepth = o.srcDepth;
  outDepth = o.outDepth;
  rangeAdjust = o.rangeAdjust;
  applyMode = o.applyMode;
  fieldMode = o.fieldMode;
  fieldsPerFrame = o.fieldsPerFrame;
  subsample = o.subsample;
  blur = o.blur;
  hipass = o.hipass;
  lumaBlur = o.lumaBlur;
  chromaBlur = o.chromaBlur;
  srcAspect = o.srcAspect;
  plateWidth = o.plateWidth;
  squeeze = o.squeeze;
  outAspect = o.outAspect;
  outWidth = o.outWidth;
  outHeight = o.outHeight;
  for (int i = 0; i < 4; ++i) padding[i] = o.padding[i], roi[i] = o.roi[i];
  lensTable = o.lensTable;
  if (lensTable) LensTables()->add_ref(lensTable);
  distortion = o.distortion;
  cubic = o.cubic;
  quartic = o.quartic;
  prescale = o.prescale;
  vertScale = o.vertScale;
  eccentricity = o.eccentricity;
  colorTable = o.colorTable;
  if (colorTable) ColorTables()->add_ref(colorTable);
  for (int i = 0; i < 3; ++i) levels[i] = o.levels[i];
  color = o.color;
  hue = o.hue;
  exposure = o.exposure;
  channel = o.channel;
  invert = o.invert;
  interp = o.interp;
  mirror = o.mirror;
  denoise = o.denoise;
  vrMode = o.vrMode;
  lensType = o.lensType;
  lensParams.Assign(o.lensParams);
  curveMask = o.curveMask;
  for (int i = 0; i < 4; ++i) curveQuad[i] = o.curveQuad[i];
  for (int c = 0; c < 5; ++c) {
    curveX[c].Assign(o.curveX[c]);
    curveY[c].Assign(o.curveY[c]);
  }
  gyro21 = o.gyro21;
  needsWarp = o.needsWarp;
  stabFlags = o.stabFlags;
  evenStab = o.evenStab;
  oddStab = o.oddStab;
}

// ---- Building

namespace {

// One stabilisation sample for frame n of the shot.
StabSample SampleAt(const ShotReads& shot, int32_t n, bool with_paths) {
  // Starts neutral, so values that are not read, such as the paths when with_paths is false, stay
  // at their defaults.
  StabSample s = StabSample::Neutral();
  s.v[StabSample::kFov] = shot.Channel1(SHOT_GYRO_FIXFOV, n, kQuarterPi);
  const double no_motion[2] = {0, 0};
  // Fills two consecutive values starting at kMotionX, falling back to no motion.
  shot.Channel(SHOT_GYRO_FIXMOT, 2, n, no_motion, &s.v[StabSample::kMotionX]);
  s.v[StabSample::kRotation] = shot.Channel1(SHOT_GYRO_FIXROT, n, 0);
  s.v[StabSample::kScale] = shot.Channel1(SHOT_GYRO_FIXSCL, n, 1);
  if (with_paths) {
    shot.Element(SHOT_GYRO_ACT, n, DT_VECTOR, &s.v[StabSample::kActual], 3 * sizeof(double));
    shot.Element(SHOT_GYRO_REF, n, DT_VECTOR, &s.v[StabSample::kReference], 3 * sizeof(double));
  }
  s.v[StabSample::kSpare] = 0;
  return s;
}

}  // namespace

FetchRequest::FetchRequest(const ShotAxs& document, const int32_t& shot_index, int32_t asked,
                           int32_t stage) {
  const ShotReads shot(document.scene(), shot_index);

  // 1. The stage: every request is a full one unless raw caching is on.
  if (!Cached().raw_cache.load()) {
    // Without raw caching a late-stage request is not allowed, and every other stage becomes a
    // full one.
    MOLT_CHECK(stage != LATE_STAGE);
    stage = FULL_STAGE;
  }

  // 2. What is read, and the geometry of the source.
  fieldMode = shot.Int(SHOT_INTLC);
  // Field modes 1 and 2 hold two fields per frame and asked then counts fields: asked 7 gives
  // frame 3.
  fieldsPerFrame = fieldMode == 1 || fieldMode == 2 ? 2 : 1;
  frame = fieldsPerFrame == 2 ? asked >> 1 : asked;
  wantAlpha = shot.UsesAlpha();
  srcDepth = shot.Int(SHOT_16BITSRC);
  outDepth = shot.OutputDepth();
  rangeAdjust = shot.Double(SHOT_RANGEADJ);
  applyMode = shot.Int(SHOT_PREAPPLY);
  srcAspect = shot.Double(SHOT_SRCASP);
  plateWidth = shot.Double(SHOT_PLATEW);
  squeeze = shot.Double(SHOT_SQEZ, 1);

  // 3. Sub-sampling, region of interest and the blurs.
  if (stage != LATE_STAGE) {
    subsample = shot.Int(SHOT_PRESUB, 1);
    shot.RegionOfInterest(frame, roi);
  } else {
    // A late-stage request sub-samples nothing and keeps the default region of interest.
    subsample = 0;
  }
  // The blurs are skipped only for an early-stage request whose sub-sample is 0; fmax turns
  // negative values, and NaN, into 0.
  if (stage != EARLY_STAGE || subsample != 0) {
    blur = std::fmax(shot.Channel1(SHOT_PREBLUR, frame, 0), 0.0);
    lumaBlur = std::fmax(shot.Channel1(kShotLumaBlurAttr, frame, 0), 0.0);
    chromaBlur = std::fmax(shot.Channel1(kShotChromaBlurAttr, frame, 0), 0.0);
  }

  // 4. The late parameters, in table order (stage 1 keeps their neutral values).
  outAspect = shot.Double(SHOT_ASPECT);
  // An early-stage request leaves everything in this block at its default, and needsWarp is worked
  // out from those defaults.
  if (stage != EARLY_STAGE) {
    hipass = std::fmax(shot.Channel1(SHOT_PREHIPASS, frame, 0), 0.0);
    channel = shot.Int(SHOT_PRECHAN);
    shot.Padding(padding);
    const LensTableServices* lens = LensTables();
    const StringBuf lens_name = shot.Text(SHOT_PRELENSNAME);
    if (lens && !lens_name.Empty()) lensTable = lens->find(lens_name);
    prescale = shot.Channel1(SHOT_PRESCALE, frame, 1);
    lensType = shot.Int(kShotLensKindAttr, LENSTYPE_PERSP);
    // The classic distortion terms are read only when no lens table was found and the type is the
    // classic one; other types read their own parameter list instead.
    if (!lensTable && lensType == LENSTYPE_PERSP) {
      distortion = shot.Channel1(SHOT_PREDISTORT, frame, 0);
      cubic = shot.Channel1(SHOT_PRECUBIC, frame, 0);
      quartic = shot.Channel1(kShotQuarticAttr, frame, 0);
      vertScale = shot.Channel1(kShotVertScaleAttr, frame, 1);
      const double v = shot.Channel1(kShotEccentricityAttr, frame, 1);
      // Stored as a signed square: v = -2 gives -4, v = 0.5 gives 0.25.
      eccentricity = v * std::fabs(v);
    } else if (!lensTable && lens && lensType >= 1 && lensType <= 12) {
      // The lens subsystem's count is capped at the shot's number of parameter slots.
      const int32_t count = lens->param_count(lensType);
      for (int32_t i = 0; i < count && i < kShotLensParamSlots; ++i)
        lensParams.Append(shot.Channel1(kShotLensParamAttr0 + i, frame, 0));
    }
    const ColorTableServices* colours = ColorTables();
    const StringBuf colour_name = shot.Text(SHOT_PRECOLORNAME);
    if (colours && !colour_name.Empty()) colorTable = colours->acquire(colour_name);
    shot.Levels(frame, levels);
    color = shot.Channel1(SHOT_PRECOLOR, frame, 1);
    hue = shot.Channel1(SHOT_PREHUE, frame, 0);
    exposure = shot.Channel1(SHOT_PREEXPOSE, frame, 0);
    invert = shot.Int(SHOT_PREINVERT);
    interp = shot.Int(SHOT_PREINTERP, 1);
    mirror = shot.Int(SHOT_PREMIRROR);
    denoise = std::fmax(shot.Channel1(kShotDenoiseAttr, frame, 0), 0.0);
    vrMode = shot.Int(kShotVrModeAttr);
    curveMask = shot.Int(kShotCurveEnableAttr);
    // Bits 0 to 4 of the mask choose which of the five curves have their knots read.
    if (curveMask != 0) {
      shot.ColorQuad(curveQuad);
      for (int32_t c = 0; c < 5; ++c)
        if (curveMask & (1 << c)) shot.CurveKnots(c, frame, &curveX[c], &curveY[c]);
    }

    // 5. Output geometry of the stabiliser.
    const int32_t gyro_mode = shot.Int(SHOT_GYRO_MODE);
    // Bit 0x80 of the stabiliser mode replaces the output size and aspect with the stabiliser's
    // own.
    if (gyro_mode & 0x80) {
      outWidth = shot.Int(SHOT_GYRO_OUTHRES);
      outHeight = shot.Int(SHOT_GYRO_OUTVRES);
      outAspect = shot.Double(SHOT_GYRO_OUTASP);
    }

    // 6. Stabilisation flags.
    if (shot.Count(SHOT_GYRO_ACT) > 0 && shot.Count(SHOT_GYRO_REF) > 0 && (gyro_mode & 3))
      stabFlags |= 1;
    static const double no_motion[2] = {0, 0}, no_rotation[1] = {0}, unit_scale[1] = {1};
    if (!shot.ChannelNeutral(SHOT_GYRO_FIXMOT, 2, no_motion) ||
        !shot.ChannelNeutral(SHOT_GYRO_FIXROT, 1, no_rotation) ||
        !shot.ChannelNeutral(SHOT_GYRO_FIXSCL, 1, unit_scale))
      stabFlags |= 2;

    // 7. Stabilisation samples for the frames the field mode uses.
    if (stabFlags != 0 || (vrMode & 2) || IsFisheye(lensType)) {
      // The actual and reference paths are read only when bit 1 is set.
      const bool paths = (stabFlags & 1) != 0;
      const int32_t f = frame;
      // Mode 1 takes the even field from sample 2f and the odd from 2f+1, mode 2 swaps them, mode
      // 4 fills only the odd sample, and any other mode fills only the even one: with f = 3, mode
      // 1 reads samples 6 and 7.
      switch (fieldMode) {
        case 1:
          evenStab = SampleAt(shot, 2 * f, paths);
          oddStab = SampleAt(shot, 2 * f + 1, paths);
          break;
        case 2:
          evenStab = SampleAt(shot, 2 * f + 1, paths);
          oddStab = SampleAt(shot, 2 * f, paths);
          break;
        case 4:
          oddStab = SampleAt(shot, f, paths);
          break;
        default:
          evenStab = SampleAt(shot, f, paths);
          break;
      }
      // Set only when both the 0x01 and 0x20 bits of the stabiliser mode are on.
      gyro21 = (gyro_mode & 0x21) == 0x21 ? 1 : 0;
    }
  }

  // 8. Whether any geometric warp is needed.
  needsWarp = ComputeNeedsWarp();
}

int32_t FetchRequest::ComputeNeedsWarp() const {
  // Stabilisation, a forced output size, a lens table, VR mode bit 2 or any prescale always need a
  // warp, whatever the lens type.
  if (stabFlags != 0 || outWidth != 0 || outHeight != 0 || lensTable || (vrMode & 2) ||
      prescale != 1)
    return 1;
  const Tab<double>& p = lensParams;
  switch (lensType) {
    case 1:
      return distortion == 0 && cubic == 0 && quartic == 0 && vertScale == 1 ? 0 : 1;
    case 2:
    case 6:
      return ParamsAre(p, 0, 8, 0) ? 0 : 1;
    case 3:
    case 7:
      return ParamsAre(p, 0, 20, 0) && ParamsAre(p, 20, 22, 1) && ParamsAre(p, 22, 23, 0) ? 0 : 1;
    case 4:
      // Each lens type is neutral only when its parameters hold their neutral values: type 4 needs
      // parameters 0 to 2 at 0, 3 and 4 at 1, and 5 and 6 at 0; a shorter table counts as not
      // neutral.
      return ParamsAre(p, 0, 3, 0) && ParamsAre(p, 3, 5, 1) && ParamsAre(p, 5, 7, 0) ? 0 : 1;
    case 5:
    case 8:
      return ParamsAre(p, 0, 11, 0) && ParamsAre(p, 11, 13, 1) && ParamsAre(p, 13, 14, 0) ? 0 : 1;
    case 9:
    case 10:
    case 11:
    case 12:
      return 1;
    default: {
      const int32_t lensty = lensType;
      // Any type outside 1 to 12 must be the classic one, which here always needs a warp.
      MOLT_CHECK(lensty == LENSTYPE_PERSP);
      return 1;
    }
  }
}

// ---- Comparing

bool FetchRequest::ProcessesNothing() const {
  // The region of interest must be the full frame (0, 0, 1, 1) and the sub-sample exactly 1 for a
  // request to count as processing nothing.
  return distortion == 0 && cubic == 0 && quartic == 0 && !lensTable && prescale == 1 &&
         vertScale == 1 && eccentricity == 1 && blur == 0 && lumaBlur == 0 && chromaBlur == 0 &&
         hipass == 0 && subsample == 1 && padding[0] == 0 && padding[1] == 0 && padding[2] == 0 &&
         padding[3] == 0 && roi[0] == 0 && roi[1] == 0 && roi[2] == 1 && roi[3] == 1 &&
         stabFlags == 0;
}

// Equal only when every group below matches; a NaN in any compared double makes the requests
// differ.
bool FetchRequest::Equals(const FetchRequest& n, const FetchRequest& s) {
  // 1. The read itself.
  if (n.frame != s.frame || n.wantAlpha != s.wantAlpha || n.srcDepth != s.srcDepth ||
      n.outDepth != s.outDepth || !(n.rangeAdjust == s.rangeAdjust) || n.applyMode != s.applyMode)
    return false;
  // 2. Field modes: both interlaced orders match; and progressive when nothing is processed.
  if (n.fieldMode != s.fieldMode) {
    // Field mode 2 is mapped to 1, so the two interlaced orders match; when n processes nothing,
    // interlaced also matches progressive: n = 2 against s = 0 gives 1, then 0, against 0. Mode 4
    // matches only itself.
    int32_t a = n.fieldMode == 2 ? 1 : n.fieldMode, b = s.fieldMode == 2 ? 1 : s.fieldMode;
    if (n.ProcessesNothing()) {
      if (a == 1) a = 0;
      if (b == 1) b = 0;
    }
    if (a != b) return false;
  }
  // 3. Filters.
  if (!(n.blur == s.blur) || !(n.lumaBlur == s.lumaBlur) || !(n.chromaBlur == s.chromaBlur) ||
      !(n.hipass == s.hipass) || n.subsample != s.subsample)
    return false;
  // 4. Aspects matter only when something geometric is done.
  if (!(n.srcAspect == s.srcAspect) || !(n.outAspect == s.outAspect)) {
    // Whether the work is geometric is judged from n alone.
    const bool geometric = n.distortion != 0 || n.cubic != 0 || n.quartic != 0 || n.lensTable ||
                           n.blur != 0 || n.lumaBlur != 0 || n.chromaBlur != 0 || n.hipass != 0 ||
                           n.outWidth != 0 || n.outHeight != 0 || n.stabFlags != 0;
    if (geometric) return false;
  }
  // 5. Output geometry, padding, region, lens table, squeeze.
  if (n.outWidth != s.outWidth || n.outHeight != s.outHeight ||
      !SameDoubles(n.padding, s.padding, 4) || !SameDoubles(n.roi, s.roi, 4) ||
      n.lensTable != s.lensTable || !(n.squeeze == s.squeeze))
    return false;
  // 6. The classic terms, or the plate width for a millimetre-based lens table.
  if (!n.lensTable) {
    if (!(n.distortion == s.distortion) || !(n.cubic == s.cubic) || !(n.quartic == s.quartic))
      return false;
  } else if (LensTables()->mm_setting(n.lensTable) != 0 && !(n.plateWidth == s.plateWidth)) {
    return false;
  }
  // 7. Scales and colour.
  if (!(n.prescale == s.prescale) || !(n.vertScale == s.vertScale) ||
      !(n.eccentricity == s.eccentricity) || n.colorTable != s.colorTable ||
      !SameDoubles(n.levels, s.levels, 3) || !(n.color == s.color) || !(n.hue == s.hue) ||
      !(n.exposure == s.exposure) || n.channel != s.channel || n.invert != s.invert ||
      n.interp != s.interp || n.mirror != s.mirror || !(n.denoise == s.denoise) ||
      n.vrMode != s.vrMode)
    return false;
  // 8. Lens type and its parameters.
  if (n.lensType != s.lensType) return false;
  // The classic type is compared by its distortion terms in step 6 instead of by this list.
  if (n.lensType != LENSTYPE_PERSP && !SameTabs(n.lensParams, s.lensParams)) return false;
  // 9.
  if (n.gyro21 != s.gyro21 || n.needsWarp != s.needsWarp) return false;
  // 10. Stabilisation.
  if (n.stabFlags != s.stabFlags) return false;
  // The samples are compared only when the constructor built them, on the first 11 of the twelve
  // values.
  if (n.stabFlags != 0 || (n.vrMode & 2) || IsFisheye(n.lensType)) {
    if (!SameDoubles(n.evenStab.v, s.evenStab.v, 11) || !SameDoubles(n.oddStab.v, s.oddStab.v, 11))
      return false;
  }
  // 11. Colour curves.
  if (n.curveMask != s.curveMask) return false;
  if (n.curveMask != 0) {
    // The curve data is compared only when some curve is enabled, matching the constructor, which
    // reads it only then.
    if (!SameDoubles(n.curveQuad, s.curveQuad, 4)) return false;
    for (int32_t c = 0; c < 5; ++c)
      if (!SameTabs(n.curveX[c], s.curveX[c]) || !SameTabs(n.curveY[c], s.curveY[c])) return false;
  }
  return true;
}

}  // namespace molt
