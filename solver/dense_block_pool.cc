// Dense blocks, the pool of aligned double arrays, and the two small matrix operations.
#include "solver/dense_block_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace molt {
namespace {

// SetShape refuses element counts above this, testing by division so that rows * cols is never
// formed when it could overflow.
constexpr int64_t kMaxElements = int64_t{1} << 36;  // 512 GB of doubles: beyond any machine

// Rounds up to a multiple of alignment, which must be a power of two: 0x1001 with 4096 gives
// 0x2000.
double* AlignUp(void* p, uintptr_t alignment) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<double*>((a + alignment - 1) & ~(alignment - 1));
}

}  // namespace

bool DenseBlock::SetShape(int64_t rows, int64_t cols) {
  if (rows < 0 || cols < 0 || (cols > 0 && rows > kMaxElements / cols)) return false;
  m = rows;
  n = cols;
  // The same count in a new shape, e.g. 3 x 4 to 4 x 3, keeps the storage; a refused shape
  // returned earlier, leaving m, n and the storage as they were.
  if (rows * cols == size && raw) return true;
  std::free(raw);
  size = rows * cols;
  // The extra bytes cover the up to 4095 that AlignUp skips, so data still has room for size
  // doubles.
  raw = std::malloc(static_cast<size_t>(size) * 8 + 4112);
  data = raw ? AlignUp(raw, 4096) : nullptr;
  return raw != nullptr;
}

void DenseBlock::Free() {
  std::free(raw);
  raw = nullptr;
  data = nullptr;
}

void DoubleBlockPool::StartBlock() {
  cursor_ = blocks_[current_];
  left_ = sizes_[current_];
  // At most 7 doubles are skipped, since a block starts on at least a double's boundary; the 7
  // that Alloc adds to c covers them.
  while (reinterpret_cast<uintptr_t>(cursor_) & 63) {
    ++cursor_;
    --left_;
  }
}

double* DoubleBlockPool::Alloc(int64_t n) {
  // Rounding to 8 doubles keeps the next array on a 64-byte boundary: n = 10 gives b = 16 and c =
  // 23.
  const int64_t b = (n + 7) & ~int64_t{7};
  const int64_t c = b + 7;
  if (left_ < b) {
    // The rest of the current block stays unused until Reset; on a pool with no blocks current_
    // stays 0 and a first block is made.
    if (current_ < BlockCount()) ++current_;
    if (current_ >= BlockCount()) {
      const int64_t size = std::max(c, kBlockDoubles);
      blocks_.push_back(new double[size]);
      sizes_.push_back(size);
      current_ = BlockCount() - 1;
    }
    StartBlock();
    if (left_ < b) {  // a reused block that is too small: replace it by one of exactly c
      delete[] blocks_[current_];
      blocks_[current_] = new double[c];
      sizes_[current_] = c;
      StartBlock();
    }
  }
  double* out = cursor_;
  cursor_ += b;
  left_ -= b;
  return out;
}

void DoubleBlockPool::Reset() {
  current_ = 0;
  if (blocks_.empty()) {
    cursor_ = nullptr;
    left_ = 0;
  } else {
    StartBlock();
  }
}

void DoubleBlockPool::FreeAll() {
  for (double* block : blocks_) delete[] block;
  blocks_.clear();
  sizes_.clear();
  cursor_ = nullptr;
  left_ = 0;
  current_ = 0;
}

int InvertAbove(Matrix& v, double t) {
  const int64_t count = v.m * v.n;
  if (t < 0) {
    double largest = 0;
    // std::max keeps largest against a NaN, so a NaN never sets the threshold; t = -1e-6 with
    // largest 5 gives 5e-6.
    for (int64_t i = 0; i < count; ++i) largest = std::max(largest, v.data[i]);
    t = -t * largest;
  }
  int zeroed = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (v.data[i] > t) {
      v.data[i] = 1 / v.data[i];
    } else {
      v.data[i] = 0;
      ++zeroed;
    }
  }
  return zeroed;
}

void Invert3x3(Matrix& out, const Matrix& in) {
  const double* a = in.data;
  // The determinant expands along the third row, with the same minors that o[2], o[5] and o[8]
  // use.
  const double det = a[6] * (a[1] * a[5] - a[2] * a[4]) + a[7] * (a[2] * a[3] - a[0] * a[5]) +
                     a[8] * (a[0] * a[4] - a[1] * a[3]);
  const double f = det != 0 ? 1 / det : 0;
  double* o = out.data;
  // out is written before in is fully read (a[0] is read again for o[4]), so the two must not
  // share storage.
  o[0] = (a[4] * a[8] - a[5] * a[7]) * f;
  o[1] = (a[2] * a[7] - a[1] * a[8]) * f;
  o[2] = (a[1] * a[5] - a[2] * a[4]) * f;
  o[3] = (a[5] * a[6] - a[3] * a[8]) * f;
  o[4] = (a[0] * a[8] - a[2] * a[6]) * f;
  o[5] = (a[2] * a[3] - a[0] * a[5]) * f;
  o[6] = (a[3] * a[7] - a[4] * a[6]) * f;
  o[7] = (a[1] * a[6] - a[0] * a[7]) * f;
  o[8] = (a[0] * a[4] - a[1] * a[3]) * f;
}

}  // namespace molt
