// Soft locks: terms that pull a camera or moving object toward its seed path and a zooming
// lens toward its field-of-view targets, with the weights the user gave them, and distance
// terms that hold an object at a set distance from the origin (or from its camera).
//
// Term mode (null sums) adds W on the diagonal of the term's unknown and W r to its right-hand
// side; error mode adds r^2 W to *errorSum and W to *weightSum and changes nothing else.
#pragma once

namespace molt {

struct BundleState;

void SoftLockTerms(BundleState& st, double* errorSum, double* weightSum);
void DistanceTerms(BundleState& st, double* errorSum, double* weightSum);

}  // namespace molt
