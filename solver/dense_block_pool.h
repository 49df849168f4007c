// Dense storage for the bundle adjustment's many double arrays whose sizes repeat from one
// iteration or run to the next: DenseBlock, one page-aligned block reallocated only when its
// element count changes, and DoubleBlockPool, which carves 64-byte aligned arrays out of large
// blocks and can be rewound and refilled without freeing. Beside them two small operations of
// the dense Matrix: the reciprocal-above-threshold step of the pseudo-inverse and the 3 x 3
// inverse. Neither type locks; each is used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/matrix.h"

namespace molt {

struct DenseBlock {
  double* data = nullptr;  // aligned to 4096 bytes
  int64_t m = 0;
  int64_t n = 0;
  int64_t size = 0;        // element count the storage was made for
  void* raw = nullptr;     // the allocation

  DenseBlock() = default;
  DenseBlock(const DenseBlock&) = delete;
  DenseBlock& operator=(const DenseBlock&) = delete;
  ~DenseBlock() { Free(); }

  // Gives the block a shape; the storage is remade (size * 8 + 4112 bytes) only when m * n
  // differs from size. False (and no storage) when the shape is negative or too large.
  bool SetShape(int64_t rows, int64_t cols);
  // Frees the storage; m, n and size stay.
  void Free();
};

class DoubleBlockPool {
 public:
  // Blocks are at least this many doubles.
  static constexpr int64_t kBlockDoubles = 262100;

  DoubleBlockPool() = default;
  DoubleBlockPool(const DoubleBlockPool&) = delete;
  DoubleBlockPool& operator=(const DoubleBlockPool&) = delete;
  ~DoubleBlockPool() { FreeAll(); }

  // n doubles (room for n rounded up to 8), 64-byte aligned, valid until Reset or FreeAll.
  double* Alloc(int64_t n);
  // Rewinds to the start of block 0 without freeing.
  void Reset();
  // Deletes every block.
  void FreeAll();

  int32_t BlockCount() const { return static_cast<int32_t>(blocks_.size()); }
  int64_t BlockSize(int32_t i) const { return sizes_[i]; }

 private:
  void StartBlock();

  std::vector<double*> blocks_;
  std::vector<int64_t> sizes_;
  double* cursor_ = nullptr;
  int64_t left_ = 0;
  int32_t current_ = 0;
};

// On a vector (the singular values): a negative t becomes -t times the largest element (0 when
// all are below 0); then each element e becomes 1 / e when e > t, else 0. Returns how many
// became 0 (NaN included).
int InvertAbove(Matrix& v, double t);
// out = in^-1 of a 3 x 3 matrix by the adjugate; all zeros when the determinant is 0. `out`
// must already hold nine elements.
void Invert3x3(Matrix& out, const Matrix& in);

}  // namespace molt
