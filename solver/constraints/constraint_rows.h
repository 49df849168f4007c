// The hard constraints on tracker positions as weighted rows of the bundle's normal equations:
// trackers locked to coordinate values, linked trackers (same coordinates, or a fixed
// distance), far trackers kept on their sphere. Every row is in units of its object's world
// size (h = 1 / world size) and touches at most two trackers' 3x3 blocks of matD.
#pragma once

#include <cstdint>

namespace molt {

struct BundleState;

// Adds the row r = J1 . d1 + J2 . d2 to matD and its right-hand side: J1 J1^T at (c1, c1),
// J2 J2^T at (c2, c2), the cross block in the lower triangle only, J r to the right-hand side.
// c2 < 0: a one-tracker row. With the blocked method, marks the cross block's pattern bytes 2 so
// that the factorisation keeps them.
void AddConstraintRow(BundleState& st, int32_t c1, const double J1[3], int32_t c2,
                      const double J2[3], double r);

// object < 0: term mode over every object (rows are added, and zero point diagonals of the
// solving trackers become 1 so that an unobserved direction cannot make matD singular);
// object >= 0: only that object's sums. Adds the squared residuals and weights of its rows to
// the non-null sums and returns sqrt(their ratio) (0 when no row was formed).
double ConstraintTerms(BundleState& st, int32_t object, double* errorSum, double* weightSum);

}  // namespace molt
