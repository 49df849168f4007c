// FetchRequest: one frame of one shot together with every setting that decides how it is read
// and processed: which source frame, with or without alpha, at which depth, and the whole
// parameter set of the image preprocessor for that frame. It is the work item the frame
// fetcher queues and reads, the key of the frame cache (a cached frame is reused only while the
// request that made it still equals a fresh request for the same frame), and the parameter
// block the preprocessor reads.
//
// Stages: with raw caching (preference 381) off every request is a full one (stage 3). With it
// on, the fetcher caches early-stage images (stage 1: frame, alpha, depths, range, field mode,
// sub-sampling, region of interest, and blur only with sub-sampling) and the shot applies the
// late stage (stage 2: everything after caching) to each image it hands out. The parameters a
// stage leaves out take neutral values.
//
// A request is immutable once built. It owns its tables and holds a reference on its lens and
// colour tables; a copy copies everything and takes further references.
#pragma once

#include <cstdint>

#include "foundation/tab.h"
#include "imaging/readers/reader.h"
#include "scene/shot_axs.h"

namespace molt {

enum RequestStage : int32_t { EARLY_STAGE = 1, LATE_STAGE = 2, FULL_STAGE = 3 };

// The classic quadratic/cubic/quartic lens model among the preprocessor's lens types
// (LENSTYPE_PERSP of lens/lens_kinds.h, which the lens subsystem above this one defines).
inline constexpr int32_t kClassicLensType = 1;

// A stabilisation sample: twelve doubles, the path rotations and the fixed adjustments of one
// frame, in this order.
struct StabSample {
  enum : int32_t {
    kActual = 0,     // actual rotation, 3 values
    kReference = 3,  // reference rotation, 3 values
    kMotionX = 6,
    kMotionY = 7,
    kRotation = 8,
    kScale = 9,
    kFov = 10,
    kSpare = 11,  // always 0
  };
  double v[12];

  // 0 for all but scale 1 and field of view pi/4.
  static StabSample Neutral();
};

class FetchRequest {
 public:
  // A request that reads frame 0 and processes nothing.
  FetchRequest();
  // The request for `frame` of the shot (a working frame: fields in field modes 1 and 2) at
  // `stage`, from the shot's row in the document's scene store.
  FetchRequest(const ShotAxs& document, const int32_t& shot, int32_t frame, int32_t stage);
  FetchRequest(const FetchRequest& other);
  FetchRequest& operator=(const FetchRequest& other);
  ~FetchRequest();

  // Whether a stored request (the one that produced a cached image) still describes the same
  // read and processing as a fresh one. Asymmetric: the conditions that excuse a difference are
  // taken from the fresh request. A NaN anywhere compared makes them unequal.
  static bool Equals(const FetchRequest& fresh, const FetchRequest& stored);

  // What the reader is asked for: want alpha, source depth, range adjust.
  FrameReadParams ReadParams() const { return {wantAlpha, srcDepth, rangeAdjust}; }

  // Whether the request processes nothing at all (field modes aside).
  bool ProcessesNothing() const;

  // ---- The fields, in order.
  int32_t frame = 0;  // the source frame (working frame halved in field modes 1, 2)
  int32_t wantAlpha = 0;
  int32_t srcDepth = 0;
  int32_t outDepth = 0;
  double rangeAdjust = 0;
  int32_t applyMode = 0;  // which of the preprocessor's two routes
  int32_t fieldMode = 0;  // 0 progressive; 1, 2 interlaced (even, odd lines first); 3, 4 one field
  int32_t fieldsPerFrame = 1;
  int32_t subsample = 1;
  double blur = 0;
  double hipass = 0;
  double lumaBlur = 0;
  double chromaBlur = 0;
  double srcAspect = 0;
  double plateWidth = 0;
  double squeeze = 1;
  double outAspect = 0;
  int32_t outWidth = 0;
  int32_t outHeight = 0;
  double padding[4] = {0, 0, 0, 0};  // left, top, right, bottom
  double roi[4] = {0, 0, 1, 1};      // centre x, centre y, width, height
  void* lensTable = nullptr;         // a reference, see request_tables.h
  double distortion = 0;
  double cubic = 0;
  double quartic = 0;
  double prescale = 1;
  double vertScale = 1;
  double eccentricity = 1;
  void* colorTable = nullptr;      // a reference, see request_tables.h
  double levels[3] = {0, 0.5, 1};  // black, middle, white
  double color = 1;
  double hue = 0;
  double exposure = 0;
  int32_t channel = 0;
  int32_t invert = 0;
  int32_t interp = 1;
  int32_t mirror = 0;
  double denoise = 0;
  int32_t vrMode = 0;
  int32_t lensType = kClassicLensType;
  Tab<double> lensParams;
  int32_t curveMask = 0;  // bits 0-4: curves Y, R, G, B, S
  double curveQuad[4] = {0, 0, 1, 1};
  Tab<double> curveX[5];
  Tab<double> curveY[5];
  int32_t gyro21 = 0;
  int32_t needsWarp = 0;
  int32_t stabFlags = 0;
  StabSample evenStab = StabSample::Neutral();
  StabSample oddStab = StabSample::Neutral();

 private:
  void CopyFrom(const FetchRequest& other);
  void ReleaseTables();
  // Needs warp from the fields (last step of building).
  int32_t ComputeNeedsWarp() const;
};

// A heap copy of a request handed to the preprocessor, deleted by the holder.
class FetchRequestHolder {
 public:
  explicit FetchRequestHolder(const FetchRequest& request) : request_(new FetchRequest(request)) {}
  ~FetchRequestHolder() { delete request_; }
  FetchRequestHolder(const FetchRequestHolder&) = delete;
  FetchRequestHolder& operator=(const FetchRequestHolder&) = delete;

  const FetchRequest& request() const { return *request_; }

 private:
  FetchRequest* request_;
};

}  // namespace molt
