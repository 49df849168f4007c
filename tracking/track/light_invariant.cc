/*
 * Matches a tracker's pattern by lighting-invariant scoring. LIPlane cuts one float plane from a
 * frame rectangle. LIMatchSearch uses LIMatchTask to score every candidate offset in parallel,
 * then keeps the best. MatchCoarseLI caches its reference plane in the entry's coarse_invariant
 * slot and hands its search plane, read with the filter margin, back to the caller. MatchFineLI
 * upsamples that search plane and a reference cut to the magnified grid, caching the upsampled
 * pattern in fine_invariant, so it needs the search plane that a coarse call produced.
 */
#include "tracking/track/light_invariant.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/check.h"
#include "foundation/thread_pool.h"
#include "imaging/shot_runtime.h"
#include "scene/document/scene_document.h"
#include "tracking/track/match_geometry.h"
#include "tracking/track/track_images.h"

namespace molt {
namespace {

// Scores above kNoBest mark candidates that cannot win. LIMatchSearch treats a best score at or
// above kNoBest, or NaN, as no match, so a search where every window is flat or needs a negative
// gain fails.
constexpr double kRejected = 2e10;  // flat window or negative gain
constexpr double kNoBest = 1e10;

// Scores candidates i = y nx + x: the residual of the least-squares fit a q + b ~ p.
class LIMatchTask : public ParallelTask {
 public:
  // The pattern's sample count, sum and sum of squares are the same for every candidate, so they
  // are summed once here and each Residual only sums over its window.
  LIMatchTask(const MFImage& pattern, const MFImage& search, int32_t nx, double* residuals)
      : pattern_(pattern), search_(search), nx_(nx), residuals_(residuals) {
    n_ = double(pattern.width) * pattern.height;
    for (int32_t y = 0; y < pattern.height; ++y)
      for (int32_t x = 0; x < pattern.width; ++x) {
        const double p = pattern.Row(y)[x];
        sp_ += p;
        spp_ += p * p;
      }
  }

  void Run(int32_t start, int32_t count, int32_t) override {
    // Candidate index i maps to offset (i % nx, i / nx); with nx = 3, i = 7 is column 1 of row 2.
    // Each index is written by one chunk only, so workers need no locking.
    for (int32_t i = start; i < start + count; ++i) residuals_[i] = Residual(i % nx_, i / nx_);
  }

 private:
  double Residual(int32_t u, int32_t v) const {
    double sq = 0, sqq = 0, spq = 0;
    for (int32_t y = 0; y < pattern_.height; ++y) {
      const float* p = pattern_.Row(y);
      const float* q = search_.Row(v + y) + u;
      for (int32_t x = 0; x < pattern_.width; ++x) {
        const double s = q[x];
        sq += s;
        sqq += s * s;
        spq += s * p[x];
      }
    }
    // d is zero exactly when every window sample is equal, where no unique gain exists.
    const double d = n_ * sqq - sq * sq;
    if (d == 0) return kRejected;
    const double a = (n_ * spq - sp_ * sq) / d;
    if (a < 0) return kRejected;
    const double b = (sp_ * sqq - sq * spq) / d;
    // The expanded form of the sum of (a q + b - p)^2, built from the sums alone. With p = {0, 2}
    // and q = {1, 2}: d = 1, a = 2, b = -2, and the residual is 0 because 2q - 2 reproduces p.
    return ((b * sq - spq) * 2 + a * sqq) * a + (n_ * b - 2 * sp_) * b + spp_;
  }

  const MFImage& pattern_;
  const MFImage& search_;
  int32_t nx_;
  double* residuals_;
  double n_ = 0, sp_ = 0, spp_ = 0;
};

// Reads `count` samples of one plane of row y from x into out.
void ReadPlane(const ImgBuffer& image, int32_t channel, int32_t x, int32_t y, int32_t count,
               float* out) {
  // The scratch holds 64 samples; LIPlane reads rows in chunks of at most 64, and this relies on
  // that.
  float rgb[3 * 64];
  uint8_t alpha[64];
  switch (channel) {
    case 1:
    case 2:
    case 3:
      image.GetRowFloat(x, y, count, rgb);
      for (int32_t i = 0; i < count; ++i) out[i] = rgb[3 * i + channel - 1];
      return;
    case 5:
      image.GetAlphaRow(x, y, count, alpha);
      for (int32_t i = 0; i < count; ++i) out[i] = alpha[i] / 255.0f;
      return;
    // Channels 0, 4 and any other value read grey.
    default:
      image.GetRowGreyFloat(x, y, count, out);
      return;
  }
}

}  // namespace

std::unique_ptr<MFImage> LIPlane(const SceneDocument& doc, int32_t shot, int32_t width,
                                 int32_t height, int32_t frame, const ImgRect& rect,
                                 int32_t channel) {
  // An out-of-range channel trips the check and falls back to grey.
  if (channel < 0 || channel > 5) {
    MOLT_CHECK(!"unknown image channel");
    channel = 0;
  }
  if (!doc.shot_runtimes().Find(shot)) return nullptr;
  ImgBuffer* image = doc.shot_runtimes().FetchFrame(shot, frame, 0);
  if (!image) return nullptr;
  auto out = std::make_unique<MFImage>(width, height, rect);
  // Samples outside the fetched image stay 0 (a frame smaller than the shot's size).
  const int32_t x0 = std::max(rect.left, 0), x1 = std::min(rect.right, image->Wid());
  // Rows and columns are clipped to the fetched image; the rest of out keeps the zeros its
  // constructor wrote.
  for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, image->Hei()); ++y) {
    float* row = out->Row(y - rect.top);
    // Chunks of 64 match ReadPlane's scratch: a row 150 samples wide reads 64, 64 and 22.
    for (int32_t x = x0; x < x1; x += 64)
      ReadPlane(*image, channel, x, y, std::min(64, x1 - x), row + (x - rect.left));
  }
  // The frame buffer is released only after every row has been copied out.
  image->Release();
  return out;
}

int LIMatchSearch(const MFImage& search, const MFImage& pattern, WindowMatch* out) {
  // There is one candidate per offset where the pattern fits; a search no wider or taller than the
  // pattern has none.
  const int32_t nx = search.width - pattern.width, ny = search.height - pattern.height;
  if (nx <= 0 || ny <= 0 || pattern.width <= 0 || pattern.height <= 0) return kNoMatch;
  std::vector<double> residuals(static_cast<size_t>(nx) * ny);
  LIMatchTask task(pattern, search, nx, residuals.data());
  const int32_t total = nx * ny;
  const int32_t workers = std::max(1, PoolWorkerCount());
  // A chunk of ceil(total / (2 workers)) gives about two chunks per worker, e.g. 1000 candidates
  // on 4 workers run in chunks of 125.
  ParallelFor(task, 0, total, (total + 2 * workers - 1) / (2 * workers));
  double best = 0;
  const int code = PickBestCandidate(residuals, nx, ny, &best, &out->dx, &out->dy);
  if (!(best < kNoBest)) return kNoMatch;
  // The max with zero absorbs a slightly negative residual from rounding in the expanded formula.
  // A residual of 100 over a 5 x 5 pattern gives merit 2.
  out->merit = std::sqrt(std::max(0.0, best) / (double(pattern.width) * pattern.height));
  return code;
}

int MatchCoarseLI(TrkAxs& trackers, const TrackRequest& q, Point* pos, double* merit,
                  std::unique_ptr<MFImage>* search_out) {
  const int32_t W = q.width, H = q.height;
  // ToGrid maps normalised -1..1 onto sample centres: v = 0 on 1920 columns gives 959.5.
  const double px = ToGrid(q.pred_x, W), py = ToGrid(q.pred_y, H);
  const double qx = ToGrid(q.ref_x, W), qy = ToGrid(q.ref_y, H);
  const int32_t hx = Nint(0.5 * q.size_x * W), hy = Nint(0.5 * q.size_y * H);
  ImgRect sr;
  if (!SearchRect(px, py, hx, hy, 0.5 * q.search_x * W, 0.5 * q.search_y * H, W, H, &sr))
    return kNoMatch;
  // The pattern rectangle is 2hx+1 by 2hy+1 samples around the reference point, rounded to whole
  // samples. The reference's fractional offset inside it, qx - pr.left, is added back when the
  // position is formed.
  const ImgRect pr{Nint(qx - 0.5 * q.size_x * W), Nint(qy - 0.5 * q.size_y * H),
                   Nint(qx - 0.5 * q.size_x * W) + 2 * hx + 1,
                   Nint(qy - 0.5 * q.size_y * H) + 2 * hy + 1};
  if (!Inside(pr, W, H)) return kNoMatch;
  const SceneDocument& doc = trackers.doc();
  EntryRef ref(trackers, q.tracker);
  // The cached pattern is kept per slot group (two bits) and is looked up by reference frame,
  // rectangle and channel, so a change of any of these cuts a new plane.
  std::unique_ptr<CachedPattern>& slot = ref.entry->coarse_invariant[q.slot_group & 3];
  MFImage* pattern = CachedFor<MFImage>(slot, q.ref_frame, pr, q.channel);
  if (!pattern) {
    auto cut = LIPlane(doc, q.shot, W, H, q.ref_frame, pr, q.channel);
    if (!cut) return kNoMatch;
    pattern = StorePattern(&slot, q.ref_frame, pr, q.channel, std::move(cut));
  }
  const int32_t g = FilterMargin(q.filter);
  // The search plane is read g samples wider on each side, clipped to the frame, so the fine
  // stage's upsampling has source samples beyond sr. Crop then narrows the window to sr while
  // keeping those samples allocated.
  const ImgRect er{std::max(0, sr.left - g), std::max(0, sr.top - g),
                   std::min(sr.right + g + 1, W), std::min(sr.bottom + g + 1, H)};
  auto search = LIPlane(doc, q.shot, W, H, q.frame, er, q.channel);
  if (!search) return kNoMatch;
  search->Crop(sr.left - er.left, sr.top - er.top, sr.right - sr.left, sr.bottom - sr.top);
  WindowMatch m;
  const int code = LIMatchSearch(*search, *pattern, &m);
  *search_out = std::move(search);
  if (code == kNoMatch) return kNoMatch;
  *pos = Point{FromGrid(sr.left + (qx - pr.left) + m.dx, W), FromGrid(sr.top + (qy - pr.top) + m.dy, H)};
  *merit = m.merit;
  return code;
}

int MatchFineLI(TrkAxs& trackers, const TrackRequest& q, Point* pos, double* merit,
                const MFImage* coarse_search) {
  // Only pattern trackers are accepted, and only together with the coarse stage's search plane.
  if (!MOLT_CHECK(q.type == 0) || !coarse_search) return kNoMatch;
  const int32_t r = q.hirez, W = q.width, H = q.height;
  // The magnified grid puts r - 1 samples between neighbours: W = 1920 and r = 4 give 7677
  // columns.
  const int32_t Wr = (W - 1) * r + 1, Hr = (H - 1) * r + 1;
  const double gx = ToGrid(q.pred_x, Wr), gy = ToGrid(q.pred_y, Hr);
  const double rx = ToGrid(q.ref_x, Wr), ry = ToGrid(q.ref_y, Hr);
  const double ux = 0.5 * q.size_x * Wr, uy = 0.5 * q.size_y * Hr;
  const int32_t nx = Nint(ux), ny = Nint(uy);
  ImgRect sr;
  if (!SearchRect(gx, gy, nx, ny, 0.5 * q.search_x * Wr, 0.5 * q.search_y * Hr, Wr, Hr, &sr))
    return kNoMatch;
  const ImgRect pr{Nint(rx - ux), Nint(ry - uy), Nint(rx - ux) + 2 * nx + 1,
                   Nint(ry - uy) + 2 * ny + 1};
  if (!Inside(pr, Wr, Hr)) return kNoMatch;
  // s becomes ceil(log2 r), the shift from magnified to source indices; r = 4 gives 2.
  int32_t s = 0;
  while ((1 << s) < r) ++s;
  const int32_t g = FilterMargin(q.filter);
  const SceneDocument& doc = trackers.doc();
  EntryRef ref(trackers, q.tracker);
  std::unique_ptr<CachedPattern>& slot = ref.entry->fine_invariant[q.slot_group & 3];
  MFImage* pattern = CachedFor<MFImage>(slot, q.ref_frame, pr, q.channel);
  if (!pattern) {
    // The source rectangle covers pr. pr.left >> s is the sample at or left of pr's first column,
    // and (pr.right + r - 2) >> s is the sample at or right of its last column. Both are widened
    // by the filter margin and clipped to the frame.
    const ImgRect base{std::max(0, (pr.left >> s) - g), std::max(0, (pr.top >> s) - g),
                       std::min(((pr.right + r - 2) >> s) + g + 1, W),
                       std::min(((pr.bottom + r - 2) >> s) + g + 1, H)};
    auto plane = LIPlane(doc, q.shot, W, H, q.ref_frame, base, q.channel);
    if (!plane) return kNoMatch;
    auto up = MFImage::Upsample(*plane, r, q.filter, pr);
    if (!up) return kNoMatch;
    pattern = StorePattern(&slot, q.ref_frame, pr, q.channel, std::move(up));
  }
  // The search is upsampled from the coarse plane, so no frame is fetched again. Upsample may clip
  // sr, which is why the position below uses search->window rather than sr.
  auto search = MFImage::Upsample(*coarse_search, r, q.filter, sr);
  if (!search) return kNoMatch;
  WindowMatch m;
  const int code = LIMatchSearch(*search, *pattern, &m);
  if (code == kNoMatch) return kNoMatch;
  *pos = Point{FromGrid(search->window.left + (rx - pattern->window.left) + m.dx, Wr),
               FromGrid(search->window.top + (ry - pattern->window.top) + m.dy, Hr)};
  *merit = m.merit;
  return code;
}

}  // namespace molt
