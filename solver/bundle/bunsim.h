// The bundle step benchmark ("BunSim"): measures, on synthetic data, how fast the pool
// accumulates the point part of the reduced normal matrix, size x size with size = 3 groups,
// from `count` coupling blocks of `rows` rows, by one of two strategies:
// - block size 0: private per-thread accumulators, combined afterwards in 512-element slices;
// - block size d > 0: pairs of d-wide blocks of one shared matrix, as the elimination does.
// Seven runs are timed; the result names the fastest and lists the first five.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"

namespace molt {

// Largest memory the benchmark may take for its matrices, bytes.
inline constexpr double kBunSimMemoryLimit = 4.0e9;

// Runs the benchmark. The text is "%.2lf Args(%d,%d,%d,%d): %.2lf %.2lf %.2lf %.2lf %.2lf": the
// best run and runs 1 to 5 in milliseconds. Arguments out of range (a count, groups or rows
// below 1, a negative block size, or matrices beyond kBunSimMemoryLimit) give false and a
// reason in the text, without running.
bool RunBunSim(int32_t count, int32_t groups, int32_t rows, int32_t block_size, StringBuf* text);

}  // namespace molt
