// The partials of one tracker observation of a perspective shot: the predicted, distorted image
// position, the weighted residual against the tracked position, and the weighted derivatives
// by the point, the pose of the object (and of its camera, for an object posed in the world),
// the frame's own field of view and the lens's global unknowns, handed to
// AccumulateObservation.
//
// Camera model: K = diag(F, -F a, -1) with F the frame's field-of-view factor and a the image
// aspect; points are column vectors and the camera looks down -z. Positions and points are
// unknowns in units of the object's world size. A rotation step w is applied on the world side
// of the rotation, R <- Rot(w) R, so its derivative at w = 0 is -[R v]x.
#pragma once

#include <cstdint>

#include "solver/partials/accumulate.h"

namespace molt {

struct BundleState;
struct PartialsWorkspace;
class CrankLens;
class CrankObj;
class CrankTrk;

// d(R v)/d(rotation step) for the object's rotation at frame f, R v = u given: the 3x3 with
// rows (0, u2, -u1), (-u2, 0, u0), (u1, -u0, 0).
void RotationPartials(const double u[3], double out[3][3]);

// One observation's weighted Jacobian and residual; ob's parts point into the arrays here, so
// the record is filled in place and never copied.
struct ObservationJacobian {
  ObservationJacobian() = default;
  ObservationJacobian(const ObservationJacobian&) = delete;
  ObservationJacobian& operator=(const ObservationJacobian&) = delete;
  Observation ob;
  double objPart[12], camPart[12], objRot[6], objPos[6], camRot[6], camPos[6], fovPart[2];
};

// Fills jac for tracker t of object o at solver frame f; false when the observation is skipped
// (no solved point, or no weight at f). The lens-column part is the scratch's lensCols.
bool BuildObservation(BundleState& st, int32_t o, int32_t f, const CrankTrk& t,
                      PartialsWorkspace& scratch, ObservationJacobian& jac);

// The observation of tracker t of object o at solver frame f. lens_scratch is the worker's
// lens-column scratch (2 x the lens's global count); acc the worker's accumulators, null for
// the serial pass. Returns 1 when the observation contributed, 0 when it was skipped (no solved
// point, or no weight at f).
int32_t ObservationPartials(BundleState& st, int32_t o, int32_t f, const CrankTrk& t,
                            PartialsWorkspace& lens_scratch, PartialsWorkspace* acc);

// The tracked position of t at frame f as the prediction is compared with it: with the
// readout motion of a solved rolling shutter taken off; by_rs is its derivative by the rolling
// shutter (zero when the rolling shutter is not solved).
void ObservedAt(const CrankLens& lens, const CrankTrk& t, int32_t f, double out[2],
                double by_rs[2]);

// The predicted (distorted) image position of the tracker at frame f; false when it lies on
// the camera's plane (no projection).
bool PredictObservation(const BundleState& st, int32_t o, int32_t f, const CrankTrk& t,
                        double out[2]);

}  // namespace molt
