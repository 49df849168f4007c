#include "foundation/vector.h"

#include "foundation/check.h"
#include "foundation/matrix.h"

namespace molt {

Vector Vector::FromMatrix(const Matrix& mat) {
  MOLT_CHECK(mat.m == 3 && mat.n == 1);
  // A wrong shape is still read as a column; only a matrix too small for that gives zeros.
  if (mat.data == nullptr || mat.count < 3) return {};
  return {mat.data[0], mat.data[1], mat.data[2]};
}

}  // namespace molt
