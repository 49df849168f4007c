// Partial loads and stores of 4-wide AVX vectors for the register tiles of the blocked kernels.
//
// Include this only after the AVX target pragma of a *_avx.cc file (and after <immintrin.h>):
// these bodies are compiled for AVX there. They have internal linkage, so no baseline file can
// ever share one of them through the linker.
#pragma once

// Both are included by the *_avx.cc file before its pragma already, so nothing of theirs is
// compiled for AVX here; they are named for completeness.
#include <immintrin.h>

#include <cstdint>

namespace molt {
namespace {

inline int64_t ClampLanes(int64_t v, int64_t lo, int64_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The first count (clamped to 0..4) elements at p, zeros after them; only those elements are
// read. Built from scalar and pair loads: masked moves are slow on some processors. With a
// count known at compile time the switch folds away.
inline __m256d LoadPartial(const double* p, int64_t count) {
  switch (count) {
    case 1:
      return _mm256_zextpd128_pd256(_mm_load_sd(p));
    case 2:
      return _mm256_zextpd128_pd256(_mm_loadu_pd(p));
    case 3:
      return _mm256_insertf128_pd(_mm256_zextpd128_pd256(_mm_loadu_pd(p)), _mm_load_sd(p + 2), 1);
    default:
      return count >= 4 ? _mm256_loadu_pd(p) : _mm256_setzero_pd();
  }
}

// Stores the first count (clamped to 0..4) lanes of v at p; nothing else is written.
inline void StorePartial(double* p, __m256d v, int64_t count) {
  switch (count) {
    case 1:
      _mm_store_sd(p, _mm256_castpd256_pd128(v));
      break;
    case 2:
      _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
      break;
    case 3:
      _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
      _mm_store_sd(p + 2, _mm256_extractf128_pd(v, 1));
      break;
    default:
      if (count >= 4) _mm256_storeu_pd(p, v);
      break;
  }
}

// All-ones in lanes lo .. hi - 1 (both clamped to 0..4), zeros elsewhere.
inline __m256d LaneRange(int64_t lo, int64_t hi) {
  alignas(32) static const int64_t kOnes[12] = {0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0};
  const __m256d from = _mm256_castsi256_pd(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kOnes + 4 - ClampLanes(lo, 0, 4))));
  const __m256d below = _mm256_castsi256_pd(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kOnes + 8 - ClampLanes(hi, 0, 4))));
  return _mm256_and_pd(from, below);
}

}  // namespace
}  // namespace molt
