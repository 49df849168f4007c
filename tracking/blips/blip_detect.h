// Blip detection on one frame: light and dark spots of two sizes, stored as the frame's blip
// list. The frame's grey working image is smoothed with the Gaussian of the blip size; every
// pixel that is a strict local extremum of the smoothed image, stands out from a ring around
// it and has the shape of a spot becomes a candidate; of the candidates the strongest are kept,
// so that about the wanted number per pixel (the density) survives. With two sizes the large
// pass runs first and a strong small blip replaces the large blip nearest to it.
//
// Shot parameters read: SHOT_BLIPAR elements 0 (large size), 1 (small size), 8 and 9 (large
// and small densities; 0 or less switches a pass off), SHOT_ASPECT (vertical sizes are the
// horizontal ones divided by it), SHOT_SKIPFRAME, and the tuning constant "polr" of the shot
// camera's set (above 0 light spots only, below 0 dark spots only).
//
// Called from the range finder's workers with a scratch per thread (each call replaces only
// its own frame's list), or for one frame without a scratch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/working/work_images.h"
#include "tracking/blips/blip.h"
#include "tracking/blips/blip_filter.h"
#include "tracking/blips/blip_grid.h"
#include "tracking/blips/spot_shape.h"

namespace molt {

class BlipAxs;
class SceneDocument;

// Per-thread state kept from frame to frame: the grey image, the filter caches of the large
// and the small size, the grid storage, the candidate buffer and the ring kernels.
struct BlipScratch {
  BlipScratch(int32_t width, int32_t height);

  std::unique_ptr<Grey16Image> grey;
  std::unique_ptr<FilterCache> large, small;
  BlipGridStore grid;
  std::vector<Blip> candidates;
  RingKernel ring;
};

// The parameters of one pass.
struct BlipPass {
  int16_t type_base = 0;   // BLIP_BIG for the large pass
  int32_t size = 7;        // blip size in pixels
  double density = 0.002;  // wanted blips per pixel
  int32_t polarity = 0;    // > 0 light only, < 0 dark only
  double aspect = 1.0;     // SHOT_ASPECT
  int32_t depth_flag = 0;  // the shot's output depth: the longer kernel
};

// Bins of 64 of the amplitude histogram of one pass.
inline constexpr int32_t kBlipHistBins = 384;

// The candidates of one pass over a grey image, appended to *out in scan order with their
// amplitudes counted in `hist` (bin min(amplitude / 64, 383)); nothing for a size the image
// cannot hold.
void FindSpotCandidates(const Grey16Image& grey, const BlipPass& pass, FilterCache* cache,
                        RingKernel* ring, std::vector<Blip>* out, int32_t hist[kBlipHistBins]);
// The amplitude threshold that keeps about width * density * height candidates: 64 times the
// first bin, counting down from the top, where the running total reaches that count; 256 when
// it never does.
int32_t DensityThreshold(const int32_t hist[kBlipHistBins], int32_t width, int32_t height,
                         double density);

// The green-screen screening of new candidates, which the panels install: removes, from
// `first_new` on, the candidates that lie on the shot's keyed screen, keeps the order of the
// others, and takes each removed one out of the histogram. Runs when SHOT_SCNENA is set; until
// it is installed nothing is removed.
using BlipScreenHook = void (*)(SceneDocument& doc, int shot, int frame,
                                std::vector<Blip>* candidates, int32_t first_new,
                                int32_t hist[kBlipHistBins]);
void SetBlipScreenHook(BlipScreenHook hook);

// The corner finder of the scene drawing, which appends its corner blips (BLIP_CORNER) behind
// the frame's list, with the corner size, its vertical size and the depth flag. Runs when the
// shot's corner switch (attribute 104) is set; until it is installed no corners are added.
using CornerBlipHook = void (*)(BlipAxs& blips, int shot, int frame, const Grey16Image& grey,
                                int32_t hsize, int32_t vsize, int32_t depth_flag);
void SetCornerBlipHook(CornerBlipHook hook);

// Finds and stores the blips of one frame.
void FindFrameBlips(BlipAxs& blips, int shot, int frame, BlipScratch* scratch);

// One pass over a grey image: the frame's current blips first (entered into `grid` when one is
// given), then the new candidates above the density's threshold; with a grid, an old blip
// within `replace_distance` of a kept new one is removed. Rewrites the frame's list.
void ScanBlipCandidates(BlipAxs& blips, int shot, int frame, const Grey16Image& grey,
                        const BlipPass& pass, BlipGrid* grid, double replace_distance,
                        FilterCache* cache, BlipScratch* scratch);

}  // namespace molt
