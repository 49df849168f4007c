// The bundle adjustment run: refines a solve in place (poses, fields of view, lens values and
// tracker points) by damped Gauss-Newton steps with its own step-length control. After each
// step the weighted reprojection error decides whether the step is kept or undone (every
// lens with its objects restored exactly as before) and how long the next one may be; runaway
// trackers are caught after every step that was kept.
//
// A BundleAdjuster lives beside its Crank for as many runs as the caller makes; it keeps the
// matrices between runs, so that a run with Crank::keepLayout set reuses the previous layout.
#pragma once

#include <cstdint>
#include <functional>

#include "solver/bundle/bundle_state.h"

namespace molt {

class Crank;

// The progress shown while a run starts: a percentage (0 to 100) of the solve taking part.
using BundleProgressFn = std::function<void(int32_t percent)>;

class BundleAdjuster {
 public:
  explicit BundleAdjuster(Crank& crank, BundleProgressFn progress = nullptr);

  // 1 when the run ended normally and the solve may continue; 0 when the solve has to stop (the
  // crank's cancel flag is then 1 or 2).
  int Run();

  // One progress line in the solver output; mode 0 first line, 1 replacement, 2 final line.
  void ReportProgress(int32_t iterations, int32_t mode);

  // Lays out the unknowns and sizes the matrices (what Run does unless keepLayout is set).
  void BuildLayout();

  BundleState& state() { return st_; }

 private:
  bool FramesHaveTrackers();
  void ReportStart();
  void SaveState();
  void RestoreState();
  int32_t Finish(int32_t i, bool ok);

  Crank& crank_;
  BundleProgressFn progress_;
  BundleState st_;
};

}  // namespace molt
