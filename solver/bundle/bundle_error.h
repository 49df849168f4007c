// The reprojection error of a bundle adjustment: every solving tracker projected into every
// frame at which its object is solved, against its tracked position.
//
// Leaves each tracker's RMS error (half image widths, CrankTrk::error) and weight sum
// (BundleState::weightSums) and each object's error in horizontal pixels (CrankObj::rmsError)
// on the records. The weighted form, which steers the iteration, is the cost the normal
// equations minimise (observation rows weighted as the partials weigh them, and the constraint
// rows, soft locks and distance terms); the unweighted form measures the trackers alone.
#pragma once

namespace molt {

struct BundleState;

// The RMS error in half image widths (the sum itself when no weight was met).
double MeasureBundleError(BundleState& st, bool weighted);

}  // namespace molt
