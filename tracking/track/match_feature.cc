// The plain matcher: coarse SAD search on 8-bit images, fine search on the magnified grid.
#include "tracking/track/match_feature.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/check.h"
#include "scene/document/scene_document.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"
#include "tracking/track/light_invariant.h"
#include "tracking/track/match_geometry.h"
#include "tracking/track/sad_search.h"
#include "tracking/track/track_images.h"
#include "tracking/tracker_attrs.h"
#include "tracking/trk_axs.h"

namespace molt {
namespace {

// Correlates a dark (sign +1) or bright (sign -1) spot kernel of pw x ph over the search image. A
// kernel of matching size kept in the entry is borrowed by swapping its weights rather than
// copying them. Whichever kernel was used is stored back afterwards, so the next call of the same
// size skips BuildSpotKernel. With no entry, a kernel is built on every call.
int Spot(TrkCacheEntry* entry, const RGB16Image& search, int32_t pw, int32_t ph, int sign,
         WindowMatch* m) {
  SpotKernel kernel;
  if (entry && entry->spot_width == pw && entry->spot_height == ph) {
    kernel.width = pw;
    kernel.height = ph;
    kernel.stride = entry->spot_stride;
    kernel.weights.swap(entry->spot_weights);
    kernel.sum = entry->spot_sum;
  } else {
    BuildSpotKernel(pw, ph, &kernel);
  }
  const int code = SpotCorrelate(search, kernel, sign, m);
  if (entry) {
    entry->spot_width = kernel.width;
    entry->spot_height = kernel.height;
    entry->spot_stride = kernel.stride;
    entry->spot_sum = kernel.sum;
    entry->spot_weights.swap(kernel.weights);
  }
  return code;
}

// The spot searches by type; pattern (0) and unknown types find nothing here.
int SpotByType(int32_t type, TrkCacheEntry* entry, const RGB16Image& search, int32_t pw,
               int32_t ph, WindowMatch* m) {
  switch (type) {
    case TRK_TYPE_DARK: return Spot(entry, search, pw, ph, +1, m);
    case TRK_TYPE_BRIGHT: return Spot(entry, search, pw, ph, -1, m);
    case TRK_TYPE_SYMMETRIC: return SymmetricSpotSearch(search, pw, ph, m);
    default: return kNoMatch;
  }
}

// Dark and bright spots search a disc a little smaller than the tracker's box.
double SpotShrink(int32_t type) {
  // With size 0.02 on a 7677-sample grid, the half-size falls from 77 to 46, so the window is 93
  // samples wide instead of 155.
  return type == TRK_TYPE_DARK || type == TRK_TYPE_BRIGHT ? 0.6 : 1.0;
}

}  // namespace

int MatchCoarse(TrkAxs& trackers, const TrackRequest& q, Point* pos, double* merit) {
  const int32_t W = q.width, H = q.height;
  const double px = ToGrid(q.pred_x, W), py = ToGrid(q.pred_y, H);
  const double qx = ToGrid(q.ref_x, W), qy = ToGrid(q.ref_y, H);
  const int32_t hx = Nint(0.5 * q.size_x * W), hy = Nint(0.5 * q.size_y * H);
  ImgRect search_rect;
  // SearchRect fails when the clipped rectangle cannot hold a window 2hx+1 wide, e.g. when the
  // prediction lies near the frame edge.
  if (!SearchRect(px, py, hx, hy, 0.5 * q.search_x * W, 0.5 * q.search_y * H, W, H, &search_rect))
    return kNoMatch;
  ImgRect pattern_rect;
  pattern_rect.left = Nint(qx - 0.5 * q.size_x * W);
  pattern_rect.top = Nint(qy - 0.5 * q.size_y * H);
  pattern_rect.right = pattern_rect.left + 2 * hx + 1;
  pattern_rect.bottom = pattern_rect.top + 2 * hy + 1;
  if (!Inside(pattern_rect, W, H)) return kNoMatch;
  // ox, oy is the reference point's offset inside the rounded pattern rectangle. For qx = 100.3
  // with half-size 5.2 and hx = 5, left is 95 and ox is 5.3, so the match keeps the reference's
  // sub-sample position.
  const double ox = qx - pattern_rect.left, oy = qy - pattern_rect.top;

  const SceneDocument& doc = trackers.doc();
  EntryRef ref(trackers, q.tracker);
  std::unique_ptr<CachedPattern>& slot = ref.entry->coarse[q.slot_group & 3];
  RGB8Image* pattern = CachedFor<RGB8Image>(slot, q.ref_frame, pattern_rect, q.channel);
  if (!pattern) {
    auto cut = CoarseTrackImage(doc, q.shot, q.ref_frame, pattern_rect);
    if (!cut) return kNoMatch;
    // The channel is converted before storing, so the cached pattern is already in the tracker's
    // channel and is reused as it is.
    ConvertChannel8(cut.get(), q.channel);
    pattern = StorePattern(&slot, q.ref_frame, pattern_rect, q.channel, std::move(cut));
  }
  auto search = CoarseTrackImage(doc, q.shot, q.frame, search_rect);
  if (!search) return kNoMatch;
  ConvertChannel8(search.get(), q.channel);
  WindowMatch m;
  const int code = SadSearch8(*search, *pattern, &m);
  if (code == kNoMatch) return kNoMatch;
  *pos = Point{FromGrid(search_rect.left + ox + m.dx, W), FromGrid(search_rect.top + oy + m.dy, H)};
  *merit = m.merit;
  return code;
}

int MatchFine(TrkAxs& trackers, const TrackRequest& q, Point* pos, double* merit) {
  const int32_t r = q.hirez;
  const int32_t Wr = (q.width - 1) * r + 1, Hr = (q.height - 1) * r + 1;
  const double gx = ToGrid(q.pred_x, Wr), gy = ToGrid(q.pred_y, Hr);
  const double rx = ToGrid(q.ref_x, Wr), ry = ToGrid(q.ref_y, Hr);
  // Spot types shrink the window through SpotShrink; for them nx and ny only set the window's
  // size.
  const double ux = 0.5 * q.size_x * Wr * SpotShrink(q.type);
  const double uy = 0.5 * q.size_y * Hr * SpotShrink(q.type);
  const int32_t nx = Nint(ux), ny = Nint(uy);
  ImgRect search_rect;
  if (!SearchRect(gx, gy, nx, ny, 0.5 * q.search_x * Wr, 0.5 * q.search_y * Hr, Wr, Hr,
                  &search_rect))
    return kNoMatch;
  const ImgRect pattern_rect{Nint(rx - ux), Nint(ry - uy), Nint(rx - ux) + 2 * nx + 1,
                             Nint(ry - uy) + 2 * ny + 1};
  if (!Inside(pattern_rect, Wr, Hr)) return kNoMatch;
  const bool is_pattern = q.type == TRK_TYPE_MATCH;
  // Pattern trackers place the result at the reference point's offset within the pattern. The spot
  // searches report a window centred on the spot, so for them the offset is the half-size nx, ny.
  const double ax = is_pattern ? rx - pattern_rect.left : nx;
  const double ay = is_pattern ? ry - pattern_rect.top : ny;

  const SceneDocument& doc = trackers.doc();
  EntryRef ref(trackers, q.tracker);
  std::unique_ptr<CachedPattern>& slot = ref.entry->fine[q.slot_group & 3];
  RGB16Image* pattern = CachedFor<RGB16Image>(slot, q.ref_frame, pattern_rect, q.channel);
  if (!pattern) {
    // The pattern is cut for spot trackers too; they use only its width and height.
    auto cut = FineTrackImage(doc, q.shot, q.ref_frame, pattern_rect, q.width, q.height, nullptr);
    if (!cut) return kNoMatch;
    ConvertChannel16(cut.get(), q.channel);
    pattern = StorePattern(&slot, q.ref_frame, pattern_rect, q.channel, std::move(cut));
  }
  // The context lends its previous search image to FineTrackImage for reuse, and takes the new one
  // back after the search whatever the match result. Without a context, a new image is made.
  std::unique_ptr<RGB16Image> reuse = q.context ? std::move(q.context->search_image) : nullptr;
  auto search = FineTrackImage(doc, q.shot, q.frame, search_rect, q.width, q.height,
                               std::move(reuse));
  if (!search) return kNoMatch;
  ConvertChannel16(search.get(), q.channel);
  WindowMatch m;
  int code;
  if (is_pattern) {
    code = SadSearch16(*search, *pattern, &m);
  } else if (q.type >= TRK_TYPE_DARK && q.type <= TRK_TYPE_SYMMETRIC) {
    // The spot stage shares the entry's kernel; pattern trackers (the only ones two threads
    // match at once) never touch it.
    code = SpotByType(q.type, ref.entry, *search, pattern->width, pattern->height, &m);
  } else {
    MOLT_CHECK(!"unexpected tracker type in the fine stage");
    code = kNoMatch;
  }
  if (q.context) q.context->search_image = std::move(search);
  if (code == kNoMatch) return kNoMatch;
  *pos = Point{FromGrid(search_rect.left + ax + m.dx, Wr), FromGrid(search_rect.top + ay + m.dy, Hr)};
  *merit = m.merit;
  return code;
}

int MatchFeature(TrkAxs& trackers, const TrackRequest& q, Point* pos, double* merit) {
  Point coarse;
  double coarse_merit = 0;
  std::unique_ptr<MFImage> li_search;
  // Both coarse forms write coarse and coarse_merit; only the lighting-invariant form fills
  // li_search for the fine stage.
  const int first = q.light_invariant ? MatchCoarseLI(trackers, q, &coarse, &coarse_merit, &li_search)
                                      : MatchCoarse(trackers, q, &coarse, &coarse_merit);
  if (first == kNoMatch) return kNoMatch;
  const int32_t r = q.hirez;
  // At magnification 1 the fine stage can add nothing to a pattern match, so the coarse position
  // is final and is reported as refined. Spot trackers still run the fine stage to locate the
  // spot.
  if (r == 1 && q.type == TRK_TYPE_MATCH) {
    *pos = coarse;
    *merit = coarse_merit;
    return kMatchRefined;
  }
  TrackRequest fine = q;
  fine.pred_x = coarse.x;
  fine.pred_y = coarse.y;
  // The fine margin's half-width on the magnified grid is (2r - 1)(W - 1 + 1/r) / W, about 2r - 1
  // samples. With r = 4 on 1920 columns that is 7.0 samples, just under two source pixels.
  fine.search_x = (2.0 * r - 1) * 2 / (double(r) * q.width);
  fine.search_y = (2.0 * r - 1) * 2 / (double(r) * q.height);
  auto stage = [&](const TrackRequest& request, Point* p, double* m) {
    if (q.type == TRK_TYPE_NEURAL) return kNoMatch;  // no neural locator in this program
    if (q.type == TRK_TYPE_MATCH && q.light_invariant)
      return MatchFineLI(trackers, request, p, m, li_search.get());
    return MatchFine(trackers, request, p, m);
  };
  Point p;
  double m = 0;
  int code = stage(fine, &p, &m);
  // A best on the border of the fine search retries once with the margin doubled; the second
  // result is returned even if it also lies on the border.
  if (code & kMatchBorder) {
    fine.search_x *= 2;
    fine.search_y *= 2;
    code = stage(fine, &p, &m);
  }
  // pos and merit keep their values when the fine stage finds nothing.
  if (code != kNoMatch) {
    *pos = p;
    *merit = m;
  }
  return code;
}

int LocateSpot(TrkAxs& trackers, int32_t tracker, int32_t frame, double search_pixels, Point* pos,
               double* merit) {
  const int32_t type = trackers.Type(tracker);
  // Pattern and neural trackers have no spot to locate.
  if (type == TRK_TYPE_NEURAL || type == TRK_TYPE_MATCH) return kNoMatch;
  if (type == TRK_TYPE_PLANAR) {
    MOLT_CHECK(!"spot location asked for a planar tracker");
    return kNoMatch;
  }
  if (type < TRK_TYPE_DARK || type > TRK_TYPE_SYMMETRIC) return kNoMatch;
  const SceneDocument& doc = trackers.doc();
  const int32_t shot = trackers.ShotOf(tracker);
  int32_t W = 0, H = 0;
  TrackFrameSize(doc, shot, &W, &H);
  const int32_t r = UsableHirez(SafeStoreInt(doc, 1, SHOT, shot, SHOT_HIREZ));
  const int32_t Wr = (W - 1) * r + 1, Hr = (H - 1) * r + 1;
  const Point size = trackers.SizeRawAt(tracker, frame);
  // The margin converts search_pixels to normalised units at 2 / W per pixel. With search_pixels =
  // 1, W = 1920 and r = 4, the search reaches about 4 magnified samples on each side.
  Point margin = search_pixels >= 0 ? Point{2 * search_pixels / W, 2 * search_pixels / H}
                                    : trackers.SearchAt(tracker, frame);
  // Values from a damaged scene or a caller must not overflow the pixel arithmetic.
  auto usable = [](double v) { return std::isfinite(v) && v >= 0 && v <= 2; };
  // Sizes and margins must lie within 0..2, the full normalised width, and the position within
  // plus or minus 2; otherwise there is no match.
  if (!usable(size.x) || !usable(size.y) || !usable(margin.x) || !usable(margin.y) ||
      !std::isfinite(pos->x) || !std::isfinite(pos->y) || std::fabs(pos->x) > 2 ||
      std::fabs(pos->y) > 2)
    return kNoMatch;
  const double ux = 0.5 * size.x * Wr * SpotShrink(type), uy = 0.5 * size.y * Hr * SpotShrink(type);
  const int32_t nx = Nint(ux), ny = Nint(uy);
  ImgRect search_rect;
  if (!SearchRect(ToGrid(pos->x, Wr), ToGrid(pos->y, Hr), nx, ny, 0.5 * margin.x * Wr,
                  0.5 * margin.y * Hr, Wr, Hr, &search_rect))
    return kNoMatch;
  // cx, cy is the grid's centre. stand_in is a window of the spot's size placed there; it is
  // checked to fit the grid and gives the centre's offset within a window, cx - stand_in.left,
  // about nx.
  const double cx = Wr * 0.5 - 0.5, cy = Hr * 0.5 - 0.5;
  const ImgRect stand_in{Nint(cx - ux), Nint(cy - uy), Nint(cx - ux) + 2 * nx + 1,
                         Nint(cy - uy) + 2 * ny + 1};
  if (!Inside(stand_in, Wr, Hr)) return kNoMatch;
  // No cache entry is used here, so the spot kernel is built on each call.
  auto search = FineTrackImage(doc, shot, frame, search_rect, W, H, nullptr);
  if (!search) return kNoMatch;
  const int32_t channel = SafeStoreInt(doc, 0, TRACKER, tracker, TRACKER_CHANNEL);
  ConvertChannel16(search.get(), channel);
  WindowMatch m;
  // The window passed is 2nx+1 by 2ny+1 samples, the size the fine stage's pattern rectangle would
  // have.
  const int code = SpotByType(type, nullptr, *search, 2 * nx + 1, 2 * ny + 1, &m);
  // On failure pos stays as it was passed in, the prediction.
  if (code == kNoMatch) return kNoMatch;
  *pos = Point{FromGrid(search_rect.left + (cx - stand_in.left) + m.dx, Wr),
               FromGrid(search_rect.top + (cy - stand_in.top) + m.dy, Hr)};
  *merit = m.merit;
  return code;
}

}  // namespace molt
