/*
 * Runs one bundle adjustment on the crank's solve. It builds and sizes the layout unless
 * keepLayout is set, stops at once if any frame block has no trackers, and measures the starting
 * error. It then repeats damped steps through BundleIterate, re-measuring after each one. A step
 * that raises the error is undone from the lens snapshots and the step fraction shrinks; a kept
 * step is snapshotted and may grow the fraction, then runaway trackers are caught. Finish applies
 * the error limit and the iteration cap and turns the outcome into the return value and the
 * crank's cancel flag.
 */
#include "solver/bundle/bundle_run.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "solver/bundle/bundle_error.h"
#include "solver/bundle/bundle_iterate.h"
#include "solver/bundle/runaway_trackers.h"
#include "solver/crank/crank.h"

namespace molt {
namespace {

// The step fraction: where it starts, the fastest it may grow, and where the run gives up.
constexpr double kFirstStep = 0.3;
// Used twice: a gain larger than this times the step, and the step fraction that such a gain jumps
// to.
constexpr double kGoodStep = 0.9;
constexpr double kLeastStep = 1e-7;
// Modest improvements in a row that double the step.
constexpr int32_t kRunToDouble = 6;
// A relative improvement below this ends the run.
constexpr double kLeastGain = 1e-6;

constexpr const char* kOutOfMemory =
    "*** Not enough memory for the optimization of this many trackers, stopping the solve.";

constexpr const char* kTroubleNotConverged =
    "Optimization ended without converging (not a crisp solution); continuing the solve.";

}  // namespace

BundleAdjuster::BundleAdjuster(Crank& crank, BundleProgressFn progress)
    : crank_(crank), progress_(std::move(progress)), st_(crank) {}

// The layout has to exist before Allocate, which sizes every matrix from crank_.bundleLayout.
void BundleAdjuster::BuildLayout() {
  crank_.BuildBundleLayout();
  st_.Allocate();
}

bool BundleAdjuster::FramesHaveTrackers() {
  const BundleLayout& l = crank_.bundleLayout;
  for (int32_t b = 0; b < l.nblk; ++b) {
    // A negative colBfirst on any block counts as a frame without trackers; the run then stops
    // before any matrix is filled.
    if (l.colBfirst[b] < 0) {
      crank_.Printf("*** CRUCIAL: Some active frames no longer have any trackers, abort. ****");
      crank_.Printf("Use 'Unsolve frames' on Advanced Solver Settings to fix this.");
      return false;
    }
  }
  return true;
}

void BundleAdjuster::ReportStart() {
  // Index 0 counts what takes part in this solve, index 1 what is left over.
  int32_t objs[2] = {0, 0}, frames[2] = {0, 0}, points[2] = {0, 0};
  for (int32_t o = 0; o < crank_.objectCount; ++o) {
    const CrankObj& obj = crank_.Obj(o);
    if (obj.ignore) continue;
    const LayoutObject& lo = crank_.bundleProblem.objects[o];
    ++objs[lo.active ? 0 : 1];
    frames[0] += lo.active_frames;
    frames[1] += obj.nframe - lo.active_frames;
    points[0] += lo.active_trackers;
    points[1] += static_cast<int32_t>(obj.trk.size()) - lo.active_trackers;
  }
  crank_.Printf("Beginning optimization: %d/%d objs, %d/%d frms, %d/%d pts active/remaining.",
                objs[0], objs[1], frames[0], frames[1], points[0], points[1]);
  if (!progress_) return;
  // An empty solve (no trackers, or no frames) shows nothing of that share.
  const int32_t pt = points[0] + points[1], ft = frames[0] + frames[1];
  // Points weigh 34 and frames 66. For example, 50 of 100 points and 30 of 60 frames active give
  // 17 + 33 = 50 percent.
  const double share = (pt > 0 ? 34.0 * points[0] / pt : 0.0) + (ft > 0 ? 66.0 * frames[0] / ft : 0.0);
  progress_(static_cast<int32_t>(std::lround(share)));
}

void BundleAdjuster::SaveState() {
  for (auto& l : crank_.lenses) l->Snapshot();
}

void BundleAdjuster::RestoreState() {
  for (auto& l : crank_.lenses) l->Restore();
}

void BundleAdjuster::ReportProgress(int32_t iterations, int32_t mode) {
  // Picks the active lens with the most frames, keeping the first one on ties. When bundleProblem
  // has no lens entries, every lens counts as active.
  const CrankLens* best = nullptr;
  for (int32_t i = 0; i < crank_.lensCount; ++i) {
    const CrankLens& l = *crank_.lenses[i];
    if (!crank_.bundleProblem.lenses.empty() && !crank_.bundleProblem.lenses[i].active) continue;
    if (!best || l.nframe > best->nframe) best = &l;
  }
  if (!best) return;
  double rms = 0;
  for (int32_t o = 0; o < crank_.objectCount; ++o) {
    // The figure shown is the worst RMS among the active objects, not an average.
    if (crank_.bundleProblem.objects[o].active) rms = std::max(rms, crank_.Obj(o).rmsError);
  }
  static const char* const kPrefix[3] = {"%d Iterations, ", "\r%d Iterations, ",
                                         "\rOptimization complete, %d iterations, "};
  char head[96];
  // Modes outside 0 to 2 are clamped. The leading carriage return lets modes 1 and 2 overwrite the
  // previous line.
  std::snprintf(head, sizeof head, kPrefix[std::clamp(mode, 0, 2)], iterations);
  if (best->isVR) {
    crank_.Printf("%sRMS error %.2lf hpix (360VR)", head, rms);
    return;
  }
  int32_t f = 0;
  // Takes the last valid frame from index 1 up; when none is valid, f stays at frame 0.
  for (int32_t i = best->nframe - 1; i >= 1; --i) {
    if (best->lensValid[i]) {
      f = i;
      break;
    }
  }
  // Full field of view from the focal ratio: a ratio of 1 gives 2 atan(1) = 90 degrees.
  const double fov = best->nframe > 0 ? 2 * std::atan(1 / best->FocalAt(f)) * 180 / std::numbers::pi : 0.0;
  crank_.Printf("%sRMS error %.2lf hpix (FOV %.1lf deg)", head, rms, fov);
}

int BundleAdjuster::Run() {
  if (!crank_.keepLayout) {
    try {
      BuildLayout();
    } catch (const std::bad_alloc&) {
      // The reduced matrix grows with the square of the points solved: a solve too large for
      // this machine stops here instead of ending the program.
      crank_.Printf("%s", kOutOfMemory);
      // The cancel flag may be absent, so it is written only when it is there.
      if (crank_.cancelFlag) *crank_.cancelFlag = kSolveFailed;
      return 0;
    }
  }
  if (!FramesHaveTrackers()) {
    if (crank_.cancelFlag) *crank_.cancelFlag = kSolveFailed;
    return 0;
  }
  ReportStart();
  double e = MeasureBundleError(st_, true);
  SaveState();
  double step = kFirstStep;
  crank_.lambda = 0;
  // Safer mode is on only when troubleMode is 3.
  crank_.safer = crank_.troubleMode == 3;
  int32_t run = 0;
  Stopwatch timer;
  timer.start_count = ReadPerformanceCounter();
  ReportProgress(0, 0);
  bool ok = true;
  int32_t i = 0;
  while (i < crank_.maxIterations) {
    if (crank_.CancelRequested()) {
      ok = false;
      break;
    }
    st_.troublePassed = false;
    // Any code other than kIterateStepDone ends the loop; a positive code still counts as success.
    const int rc = BundleIterate(st_, step);
    if (rc != kIterateStepDone) {
      ok = rc > 0;
      // The solve goes on as if this pass had converged, but it did not: say so.
      if (st_.troublePassed) crank_.Printf("%s", kTroubleNotConverged);
      break;
    }
    const double h = MeasureBundleError(st_, true);
    // Relative change in error, negative for an improvement. A previous error of 0 gives 0, which
    // later ends the run through the least-gain test.
    const double l = e == 0 ? 0.0 : (h - e) / e;
    if (h > e) {
      // A rise of more than 50% quarters the step and a smaller one halves it: step 0.3 with l =
      // 0.6 becomes 0.075.
      step *= l > 0.5 ? 0.25 : 0.5;
      run = 0;
      // Puts every lens and its objects back to the last SaveState, so the rejected step leaves no
      // trace.
      RestoreState();
      if (step < kLeastStep) break;
    } else {
      // A large gain jumps the step straight to 0.9: with step 0.3, a 30% drop exceeds 0.27.
      if (-l > kGoodStep * step) {
        step = kGoodStep;
        run = 0;
      } else if (++run == kRunToDouble) {
        step = std::min(2 * step, 1.0);
        run = 0;
      }
      // The accepted step becomes the restore point before runaway trackers are touched.
      SaveState();
      e = h;
      const int32_t n = CatchRunawayTrackers(st_);
      if (n > 0) {
        crank_.Printf("Caught %d runaway trackers", n);
        crank_.Printf("%s", "");
        // Trackers were changed, so both the snapshot and the reference error are renewed to match
        // the new tracker set.
        SaveState();
        e = MeasureBundleError(st_, true);
      }
      // Ends after the kept step is saved, so the tiny last gain stays. The progress line and the
      // counter increment are skipped on this path.
      if (-l < kLeastGain) break;
    }
    ReportProgress(i, 1);
    // Running out of time only marks the solve as failed; this pass itself carries on.
    if (crank_.timeBudget != 0 && timer.Elapsed() >= crank_.timeBudget && crank_.cancelFlag) {
      *crank_.cancelFlag = kSolveFailed;
    }
    // Counts the finished pass; i is what Finish reports as the iteration count.
    if (++i >= crank_.maxIterations) break;
  }
  return Finish(i, ok);
}

int32_t BundleAdjuster::Finish(int32_t i, bool ok) {
  // A last measurement of the final state, with the flag false unlike the loop's calls.
  MeasureBundleError(st_, false);
  ReportProgress(i, 2);
  if (crank_.stopErrorHpix != 0 && ok) {
    for (int32_t o = 0; o < crank_.objectCount; ++o) {
      const CrankObj& obj = crank_.Obj(o);
      // Skips objects with no valid frames, ignored objects and those under the limit. Every
      // object over the limit is reported, not just the first.
      if (obj.validCount == 0 || obj.ignore || obj.rmsError < crank_.stopErrorHpix) continue;
      crank_.Printf("%s: Error of %.1lf exceeds %.1lf hpix error limit, stopping solve for "
                    "artist intervention.",
                    obj.name.Text(), obj.rmsError, crank_.stopErrorHpix);
      ok = false;
    }
  }
  crank_.itersDone = i;
  // Hitting the cap with stopOnIterations set turns success into a stop; the message is printed
  // only when the run had otherwise succeeded.
  if (i >= crank_.maxIterations && crank_.stopOnIterations) {
    if (ok) crank_.Printf("Reached the maximum iteration count, stopping for artist intervention.");
    ok = false;
  } else if (ok) {
    return crank_.CancelRequested() == 0 ? 1 : 0;
  }
  // Only a still-running flag is changed to failed, so a code set earlier is kept.
  if (crank_.cancelFlag && *crank_.cancelFlag == kSolveRun) *crank_.cancelFlag = kSolveFailed;
  return 0;
}

}  // namespace molt
