/*
 * Runs one peel for an object. A lone camera gets one context that is set up, counted and filled,
 * then handed to PeelSingleCamera. A stereo object gets one context per eye; the left context owns
 * the right one, and both go to StereoPeel. The single-camera loop makes greedy picks through
 * EvaluatePick and moves each winner from the candidate list to the chosen list before occupying
 * its cells. Chosen trails become trackers ordered by first frame, then by last frame, and the
 * elapsed time is posted at the end.
 */
#include "tracking/peeling/peel_trackers.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "foundation/error_log.h"
#include "foundation/stopwatch.h"
#include "foundation/ui_services.h"
#include "scene/document/scene_document.h"
#include "tracking/blips/blip_axs.h"
#include "tracking/peeling/peel_context.h"
#include "tracking/peeling/peel_eval.h"
#include "tracking/peeling/stereo_peel.h"

namespace molt {

std::string PeelTimingText(const std::string& status, double seconds) {
  char timing[64];
  std::snprintf(timing, sizeof(timing), "Peel: %.3lf sec", seconds);
  // rfind at position 0 is a prefix test: status "Blips linked" gives "Blips linked, Peel: 1.250
  // sec", and any other status is replaced by the timing alone.
  if (status.rfind("Blip", 0) == 0) return status + ", " + timing;
  return timing;
}

void PeelSingleCamera(PeelContext& ctx) {
  std::vector<PeelCandidate*>& cands = ctx.candidates();
  std::vector<PeelCandidate*>& chosen = ctx.chosen();
  const int32_t big_m = ctx.max_count();
  const int32_t period = CellWeightPeriod(big_m);
  int32_t picks = 0, under = big_m, spanning = 1;
  // Picks continue past the wanted count while a frame is still under-covered and some remaining
  // candidate spans one. A wanted count of zero starts under at zero, so nothing is picked.
  while (picks < big_m || (under != 0 && spanning != 0)) {
    // Refreshes on pick 0 and every period picks after it. The room passed stays the same
    // throughout the loop, because each pick only moves a candidate from one list to the other.
    if (picks % period == 0)
      ctx.RefreshCellWeights(picks, big_m, static_cast<int32_t>(cands.size() + chosen.size()) + ctx.existing());
    // Rebuilt every pass because Occupy changed the coverage on the previous pick.
    under = ctx.FrameWeights(picks);
    auto measure = [&](int32_t i, double* score, double* jitter) {
      *score = ctx.Score(*cands[i]);
      *jitter = cands[i]->jitter;
      return ctx.Spans(*cands[i]);
    };
    const PeelPick best = EvaluatePick(static_cast<int32_t>(cands.size()), measure);
    spanning = best.spanning;
    // Nothing beat the starting point of score 0 and jitter 100, or the list is empty.
    if (best.index < 0) break;
    PeelCandidate* c = cands[best.index];
    // erase keeps the remaining order, which the index tie-break in PeelPick needs for a
    // repeatable pick.
    cands.erase(cands.begin() + best.index);
    chosen.push_back(c);
    ctx.Occupy(*c);
    ++picks;
  }
  // The sort is stable, so trails with equal first and last frames keep their pick order.
  std::stable_sort(chosen.begin(), chosen.end(), [](const PeelCandidate* a, const PeelCandidate* b) {
    return a->first_frame != b->first_frame ? a->first_frame < b->first_frame
                                            : a->last_frame < b->last_frame;
  });
  for (const PeelCandidate* c : chosen) {
    int32_t tracker = -1;
    BlipAxs(ctx.doc()).TrackerFromBlip(&tracker, ctx.object(), c->first_frame, c->first_blip);
  }
}

void PeelTrackers(SceneDocument& doc, int32_t object) {
  Stopwatch watch;
  watch.start_count = ReadPerformanceCounter();
  const int32_t partner = doc.objects().StereoPartner(object);
  if (partner < 0) {
    PeelContext ctx(doc);
    ctx.Setup(object);
    ctx.CountExisting();
    ctx.BuildCandidates();
    PeelSingleCamera(ctx);
  } else {
    const int32_t left = doc.objects().StereoLeft(object);
    const int32_t right = doc.objects().StereoRight(object);
    auto left_ctx = std::make_unique<PeelContext>(doc);
    auto right_ctx = std::make_unique<PeelContext>(doc);
    for (auto* ctx : {left_ctx.get(), right_ctx.get()}) {
      ctx->Setup(ctx == left_ctx.get() ? left : right);
      ctx->CountExisting();
      ctx->BuildCandidates();
    }
    // The left context takes ownership of the right one; StereoPeel holds both by reference, so
    // left_ctx must outlive stereo.
    left_ctx->partner() = std::move(right_ctx);
    StereoPeel stereo(*left_ctx, *left_ctx->partner());
    stereo.Run();
  }
  const std::string text = PeelTimingText(Ui().StatusText(), watch.Elapsed());
  PostError(text.c_str());
}

}  // namespace molt
