// One frame's blips: the pass driver and the candidate scan with its density threshold.
#include "tracking/blips/blip_detect.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "foundation/check.h"
#include "imaging/shot_queries.h"
#include "imaging/shots/shot_attrs.h"
#include "scene/document/scene_document.h"
#include "scene/object_attr_numbers.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/config_store.h"

namespace molt {
namespace {

constexpr int32_t kBins = kBlipHistBins;
constexpr int32_t kLowestBin = 4;     // the threshold never goes below 256
constexpr int32_t kGridPoints = 2048; // points prepared in the second pass's grid
constexpr int32_t kFreePlaces = 3000; // room the candidate buffer keeps beyond the old blips

// The hooks are atomic, so a setter on one thread and a detector on another see a whole pointer. A
// null hook skips its step.
std::atomic<BlipScreenHook> g_screen_hook{nullptr};
std::atomic<CornerBlipHook> g_corner_hook{nullptr};
constexpr int32_t kCornerSizeElement = 10;  // SHOT_BLIPAR element: corner detector size

// Each bin covers 64 amplitude units, and the top bin also takes everything above its range. For
// example, 300 falls in bin 4.
int32_t Bin(int32_t amplitude) { return std::min(amplitude / 64, kBins - 1); }

// Sub-pixel offset of an extremum from its two neighbours along one axis.
double Parabola(double before, double centre, double after) {
  // This is the vertex of the parabola through the three samples. For example, 10, 20 and 14 give
  // den = -16 and offset (10 - 14) / -32 = 0.125, toward the larger neighbour. A flat run (den 0)
  // gives 0.
  const double den = before + after - 2 * centre;
  return den == 0 ? 0.0 : (before - after) / (2 * den);
}

// Shared by one pass's scan. hist counts accepted candidates per amplitude bin, before any
// threshold is applied.
struct ScanContext {
  const Grey16Image& grey;
  const Grey16Image& smooth;
  const RingKernel& ring;
  int16_t type_base;
  int16_t size;
  std::vector<Blip>* out;
  int32_t* hist;
};

void Accept(const ScanContext& cx, int32_t x, int32_t y, bool light) {
  const uint16_t* at = cx.smooth.Row(y) + x;
  int32_t amp = 0;
  // The amplitude comes from the ring contrast; a spot that fails the contrast test or the shape
  // fit is dropped.
  if (!RingContrast(*at, cx.grey, x, y, cx.ring, &amp)) return;
  double fit[2];
  if (!FitSpotShape(at, x, y, cx.smooth.stride, cx.smooth.width, cx.smooth.height, fit)) return;
  const int32_t s = cx.smooth.stride;
  const double dx = Parabola(at[-1], at[0], at[1]), dy = Parabola(at[-s], at[0], at[s]);
  Blip b = DefaultBlip();
  b.type = static_cast<int16_t>(cx.type_base | (light ? BLIP_LIGHT : 0));
  b.size = cx.size;
  b.amplitude = static_cast<uint16_t>(amp);
  // The sub-pixel offsets are added before normalising, so u and v are fractional positions.
  b.u = static_cast<float>(NormalFromPixel(x + dx, cx.smooth.width));
  b.v = static_cast<float>(NormalFromPixel(y + dy, cx.smooth.height));
  // When the buffer is full, it grows by 3/8 of its size and by at least 2000, instead of one
  // element per push.
  if (cx.out->size() == cx.out->capacity())
    cx.out->reserve(cx.out->size() + std::max<size_t>(3 * cx.out->size() / 8, 2000));
  cx.out->push_back(b);
  ++cx.hist[Bin(amp)];
}

// Strict local extrema in scan order: of equal neighbours only the earlier can qualify, and
// at least three of the four later neighbours must be strictly beyond the centre.
void ScanExtrema(const ScanContext& cx, int32_t f, int32_t g, int32_t polarity) {
  const Grey16Image& sm = cx.smooth;
  const int32_t s = sm.stride;
  // These bounds keep each pixel's 3 x 3 neighbourhood inside the image, since f and g are at
  // least 3.
  for (int32_t y = g - 1; y <= sm.height - g; ++y) {
    const uint16_t* row = sm.Row(y);
    for (int32_t x = f - 1; x <= sm.width - f; ++x) {
      const uint16_t* p = row + x;
      const uint16_t c = p[0];
      const uint16_t ul = p[-s - 1], u = p[-s], ur = p[-s + 1], l = p[-1], r = p[1];
      const uint16_t dl = p[s - 1], d = p[s], dr = p[s + 1];
      // A positive polarity looks only for maxima, a negative one only for minima, and 0 looks for
      // both. A pixel can't pass both tests.
      if (polarity >= 0 && c > ul && c > u && c > ur && c > l && c >= r && c >= dl && c >= d &&
          c >= dr && (r < c) + (dl < c) + (d < c) + (dr < c) >= 3)
        Accept(cx, x, y, true);
      else if (polarity <= 0 && c < ul && c < u && c < ur && c < l && c <= r && c <= dl &&
               c <= d && c <= dr && (r > c) + (dl > c) + (d > c) + (dr > c) >= 3)
        Accept(cx, x, y, false);
    }
  }
}

int32_t Polarity(const SceneStore& s, int shot) {
  // Without a camera the polarity is 0, so both kinds are scanned.
  const int32_t camera = CameraOfShot(s, shot);
  if (camera < 0) return 0;
  return TuningStore().GetInt(SafeStoreInt(s, 0, OBJECT, camera, OBJ_COCO), FourCC("polr"));
}

}  // namespace

BlipScratch::BlipScratch(int32_t width, int32_t height)
    : large(NewFilterCache(width, height)), small(NewFilterCache(width, height)) {
  grey = std::make_unique<Grey16Image>();
  grey->width = width;
  grey->height = height;
  // The stride is rounded up to a multiple of 8; for example, a width of 1921 gives 1928. Eight
  // spare pixels follow the last row.
  grey->stride = (width + 7) & ~7;
  grey->pixels.assign(static_cast<size_t>(grey->stride) * height + 8, 0);
}

void SetBlipScreenHook(BlipScreenHook hook) { g_screen_hook.store(hook); }
void SetCornerBlipHook(CornerBlipHook hook) { g_corner_hook.store(hook); }

void FindSpotCandidates(const Grey16Image& grey, const BlipPass& pass, FilterCache* cache,
                        RingKernel* ring, std::vector<Blip>* out, int32_t hist[kBlipHistBins]) {
  // Both kernel sizes are odd and at least 3; g divides the size by the aspect. For example, size
  // 8 with aspect 1.5 gives f = 9, and 9 / 1.5 = 6 becomes g = 7.
  const int32_t f = std::max(pass.size | 1, 3);
  const int32_t g =
      std::max(static_cast<int32_t>(std::nearbyint((pass.size | 1) / pass.aspect)) | 1, 3);
  // A size no frame can hold (a damaged scene) finds nothing rather than making huge kernels.
  if (f >= grey.width || g >= grey.height) return;
  const Grey16Image* smooth = FilterBlipImage(grey, f, g, pass.depth_flag, cache);
  if (!smooth) return;
  // The ring kernel is rebuilt only when its 2f - 1 by 2g - 1 size changes, so passes of one size
  // reuse it.
  if (ring->width != 2 * f - 1 || ring->height != 2 * g - 1) *ring = NewRingKernel(2 * f - 1, 2 * g - 1);
  ScanContext cx{grey, *smooth, *ring, pass.type_base, static_cast<int16_t>(f), out, hist};
  ScanExtrema(cx, f, g, pass.polarity);
}

int32_t DensityThreshold(const int32_t hist[kBlipHistBins], int32_t width, int32_t height,
                         double density) {
  // The target is the wanted number of blips. For example, density 0.001 on 1000 x 500 gives 500.
  const double target = std::nearbyint(double(width) * density * height);
  int32_t total = 0;
  // Counts are summed from the strongest bin down, and the start of the first bin that reaches the
  // target is returned. The search never goes below bin 4, so a sparse frame gets the floor of
  // 256.
  for (int32_t b = kBins - 1; b >= kLowestBin; --b) {
    total += hist[b];
    if (total >= target) return 64 * b;
  }
  return 256;
}

void ScanBlipCandidates(BlipAxs& blips, int shot, int frame, const Grey16Image& grey,
                        const BlipPass& pass, BlipGrid* grid, double replace_distance,
                        FilterCache* cache, BlipScratch* scratch) {
  std::unique_ptr<FilterCache> own_cache;
  if (!cache) {
    own_cache = NewFilterCache(grey.width, grey.height);
    cache = own_cache.get();
  }
  RingKernel own_ring;
  RingKernel* ring = scratch ? &scratch->ring : &own_ring;
  std::vector<Blip> own_candidates;
  std::vector<Blip>& cand = scratch ? scratch->candidates : own_candidates;
  cand.clear();
  const int32_t old_count = blips.BlipCount(shot, frame);
  // The frame's existing blips, such as those of an earlier pass, come first in the buffer.
  // Indices below old_count are therefore old blips, and everything after them is a new candidate.
  if (const Blip* old = blips.FrameBlips(shot, frame)) cand.assign(old, old + old_count);
  if (cand.capacity() < cand.size() + kFreePlaces) cand.reserve(cand.size() + 4000);
  // Only the old blips go into the grid, so a nearest lookup below finds old blips only.
  if (grid)
    for (const Blip& b : cand) grid->Add(b.type, b.obj, b.u, b.v);

  int32_t hist[kBins] = {};
  FindSpotCandidates(grey, pass, cache, ring, &cand, hist);
  // The screen hook runs only when SHOT_SCNENA is set. It runs before the threshold is worked out
  // and is given the candidates, old_count and the histogram.
  if (SafeStoreInt(blips.doc(), 0, SHOT, shot, SHOT_SCNENA) != 0)
    if (BlipScreenHook screen = g_screen_hook.load())
      screen(blips.doc(), shot, frame, &cand, old_count, hist);
  const int32_t threshold = DensityThreshold(hist, grey.width, grey.height, pass.density);

  // Each fresh candidate at or above the threshold drops the old blip nearest to it within
  // replace_distance. An old blip is dropped at most once.
  std::vector<uint8_t> zap(old_count, 0);
  int32_t zapped = 0;
  if (grid) {
    for (size_t i = old_count; i < cand.size(); ++i) {
      if (cand[i].amplitude < threshold) continue;
      int32_t idx;
      double dist;
      if (grid->Nearest(replace_distance, -1, -1, cand[i].u, cand[i].v, &idx, &dist, 1) == 1 &&
          idx < old_count && !zap[idx]) {
        zap[idx] = 1;
        ++zapped;
      }
    }
  }
  int32_t fresh = 0;
  // Because the threshold is always 64 times a bin, amplitude >= threshold holds exactly for the
  // candidates in these bins. So fresh matches the count that the copy loop below keeps.
  for (int32_t b = threshold / 64; b < kBins; ++b) fresh += hist[b];
  const int32_t expected = old_count - zapped + fresh;
  // The list is sized exactly; the j < expected guard keeps the copy inside it.
  ListHdr* list = NewBlipList(expected);
  Blip* out = reinterpret_cast<Blip*>(list->Data());
  int32_t j = 0;
  for (int32_t i = 0; i < old_count; ++i)
    if (!zap[i]) out[j++] = cand[i];
  MOLT_CHECK(old_count - j == zapped && "i-j == zap");
  for (size_t i = old_count; i < cand.size() && j < expected; ++i)
    if (cand[i].amplitude >= threshold) out[j++] = cand[i];
  MOLT_CHECK(j == expected);
  // The finished list replaces the frame's entry in one step, and the store takes the list.
  blips.PutFrameList(shot, frame, list);
  MOLT_CHECK(j == blips.BlipCount(shot, frame) && "j == lh->Count()");
}

void FindFrameBlips(BlipAxs& blips, int shot, int frame, BlipScratch* scratch) {
  SceneDocument& doc = blips.doc();
  // The frame is reset first, so a skipped frame, or one with no runtime, is left with an empty
  // list.
  blips.ResetBlips(shot, frame);
  if (blips.IsSkipped(shot, frame)) return;
  ShotRuntime* runtime = doc.shot_runtimes().Find(shot);
  if (!runtime) return;

  // Elements 0 and 1 of SHOT_BLIPAR hold the large and small sizes.
  const int32_t large = SafeStoreInt(doc, 0, SHOT, shot, SHOT_BLIPAR, 0);
  const int32_t small = SafeStoreInt(doc, 0, SHOT, shot, SHOT_BLIPAR, 1);
  const double dl = SafeStoreDouble(doc, 0, SHOT, shot, SHOT_BLIPAR, SHOT_BLIPAR_BIGDENS);
  const double ds = SafeStoreDouble(doc, 0, SHOT, shot, SHOT_BLIPAR, SHOT_BLIPAR_SMLDENS);
  double aspect = SafeStoreDouble(doc, 1.0, SHOT, shot, SHOT_ASPECT);
  if (!(aspect > 0.01 && aspect < 100)) aspect = 1.0;  // a damaged scene: no size from it

  std::unique_ptr<BlipScratch> own;
  if (!scratch) {
    own = std::make_unique<BlipScratch>(runtime->Width(), runtime->Height());
    scratch = own.get();
  }
  // The grey image reuses the buffer held in the scratch.
  scratch->grey = runtime->GreyWorkImage(frame, std::move(scratch->grey));
  const Grey16Image& grey = *scratch->grey;

  BlipPass pass;
  pass.polarity = Polarity(doc, shot);
  pass.aspect = aspect;
  pass.depth_flag = ShotAttrs(doc).OutputDepth(shot);
  BlipPass big = pass;
  big.type_base = BLIP_BIG;
  big.size = large;
  big.density = dl;
  BlipPass sml = pass;
  sml.size = small;
  sml.density = ds;
  // With two sizes and both densities positive, the large pass runs first. The small pass then
  // treats those big blips as old ones and replaces any that lie within one small size of a fresh
  // candidate, measured in normalised width; for example, size 5 across 1920 pixels gives 5 * 2 /
  // 1920 ≈ 0.0052.
  if (large != small && dl > 0 && ds > 0) {
    ScanBlipCandidates(blips, shot, frame, grey, big, nullptr, 0, scratch->large.get(), scratch);
    BlipGrid grid;
    grid.Init(kGridPoints, grey.width, grey.height, aspect, &scratch->grid);
    ScanBlipCandidates(blips, shot, frame, grey, sml, &grid, (small | 1) * 2.0 / grey.width,
                       scratch->small.get(), scratch);
    grid.ReturnTo(&scratch->grid);
  } else if (ds > 0) {
    ScanBlipCandidates(blips, shot, frame, grey, sml, nullptr, 0, scratch->small.get(), scratch);
  } else if (dl > 0) {
    ScanBlipCandidates(blips, shot, frame, grey, big, nullptr, 0, scratch->large.get(), scratch);
  }
  if (SafeStoreInt(doc, 0, SHOT, shot, kShotDoCornersAttr) != 0) {
    if (CornerBlipHook corners = g_corner_hook.load()) {
      // Both corner sizes are made odd, and the vertical one is divided by the aspect as in the
      // spot passes.
      const int32_t f = SafeStoreInt(doc, 0, SHOT, shot, SHOT_BLIPAR, kCornerSizeElement) | 1;
      const int32_t fv = static_cast<int32_t>(std::nearbyint(f / aspect)) | 1;
      corners(blips, shot, frame, grey, f, fv, pass.depth_flag);
    }
  }
}

}  // namespace molt
