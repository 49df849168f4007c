// The single-precision kernels of the image, lens-grid, planar and drawing code: runs of floats,
// RGB float rows, point bounds, a denoising step, weighted image differences and face shading.
//
// Each kernel comes twice: the AVX form (namespace molt, bodies in the *_avx.cc files) and its
// scalar twin (namespace molt::scalar), written as the plain formula. The two give identical
// bits for every input: multiplies and adds are separate (never fused), sums and folds run in
// the same lane order, minima and maxima keep the same operand order (so NaNs and signed zeros
// come out the same), and the shading uses an exact square root rather than the processor's
// approximate one, whose bits differ between processor makers.
//
// Counts are 32-bit; loads and stores are unaligned; nothing allocates or calls out. The run
// kernels work in blocks of 32 floats (four 8-wide steps), then 8, then one 4-wide step, a pair
// and a single element, and never touch an element past n.
#pragma once

#include <cstdint>

namespace molt {

// Four floats returned by value (a shaded colour).
struct Float4 {
  float v[4];
};

// The AVX forms.
#include "solver/float_kernels_list.inc"

// The scalar twins: the same contracts, as plain loops.
namespace scalar {
#include "solver/float_kernels_list.inc"
}  // namespace scalar

}  // namespace molt
