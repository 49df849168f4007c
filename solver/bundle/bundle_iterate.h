// One damped Gauss-Newton step of the bundle adjustment: assemble the normal equations at the
// current solution, eliminate the frame blocks, solve the reduced system for the points and the
// global unknowns, back-substitute the per-frame unknowns, check the update and apply
// `step` (a fraction) of it.
//
// It owns the damping (Crank::lambda, raised after a Cholesky breakdown or a huge update), the
// fall-back to the slow singular-value solve (Crank::safer) and the reaction to trouble by the
// solve's troubleMode. The assembly may restart within one call.
#pragma once

namespace molt {

struct BundleState;

inline constexpr int kIterateFailed = -1;
inline constexpr int kIterateStepDone = 0;
inline constexpr int kIterateFinished = 1;

// -1 failed (the solve must stop), 0 step applied, 1 finished: the update was tiny, or the
// iteration stopped (cancelled, or trouble the solve's mode lets pass).
int BundleIterate(BundleState& st, double& step);

// Zeroes and fills the normal equations at the current solution: the observation partials,
// the constraint rows, soft locks and distance terms (the block pattern reset to 128).
void AssembleNormalEquations(BundleState& st);

// Adds the (already scaled) solution vectors y and x to the records: tracker points, lens
// values, per-frame fields of view, shared positions, poses.
void ApplyBundleUpdate(BundleState& st);

}  // namespace molt
