// The resampling weight tables: Lanczos-2, Lanczos-3 and the Mitchell-Netravali cubic with
// B = C = 1/3, each for 64 x 64 sub-pixel positions, as single-precision floats and as 16-bit
// fixed-point weights with 14 fraction bits. Warps and resamplings throughout the program
// (lens and stabilisation warps, reduced images, view shift, texture extraction, tracker
// magnification) sample a source at fractional positions through these tables, so that no
// trigonometry runs in their inner loops.
//
// Indexing: a sample position p (in source pixels) is quantised as q = round(p x 64); the base
// pixel is (q >> 6) - 1 for the 4 x 4 kernels and (q >> 6) - 2 for Lanczos-3; the fraction is
// q & 63; the entry of (fx, fy) is fy x 64 + fx. Inside an entry the weight of tap row k and
// column l is at k x T + l (T = 4 or 6), row-major like the T x T source block a sampler
// gathers. Every fixed-point entry sums to exactly 16384, so a flat image stays flat.
//
// Fixed-point entries are in natural order when the processor has AVX2, else each group of
// eight is stored as elements 0, 2, 4, 6, 1, 3, 5, 7 (the order ConvolveTaps16x4 wants, see
// solver/pixel_kernels.h). Lanczos-3 entries have 40 slots of which 36 are used; 36..39 are 0.
//
// Start-up builds the tables once, in the order Lanczos-2, Lanczos-3, Mitchell; an accessor
// called earlier (a test, a tool) builds its table on first use. Read-only afterwards, never
// freed.
#pragma once

#include <cstdint>

namespace molt {

enum class ResampleKernel : int32_t { kLanczos2 = 0, kLanczos3 = 1, kMitchell = 2 };

struct ResampleTable {
  int32_t taps;          // T: taps per axis, 4 or 6
  int32_t entry_stride;  // elements per entry: 16, or 40 for Lanczos-3
  const float* floats;   // 4096 entries, natural order
  const int16_t* fixed;  // 4096 entries, in the order `natural_order` says
  bool natural_order;
};

inline constexpr int32_t kResamplePhases = 64;
inline constexpr int32_t kResampleEntries = kResamplePhases * kResamplePhases;

// Build the tables (each once; later calls do nothing).
void BuildLanczos2Tables();
void BuildLanczos3Tables();
void BuildMitchellTables();
// All of them, in start-up order.
void BuildResampleTables();

// The table of a kernel, built on first use.
const ResampleTable& ResampleTableOf(ResampleKernel kernel);

// The kernel functions of a distance x >= 0 in pixels, and the kernel's by its name.
double Lanczos(double x, int32_t a);
double MitchellNetravali(double x);
double ResampleKernelWeight(ResampleKernel kernel, double x);
// Taps per axis: 6 for Lanczos-3, else 4.
int32_t ResampleKernelTaps(ResampleKernel kernel);

// The 1-D weights of a kernel for the 64 phases: taps x 64 floats (phase-major), each phase
// summing to 1; the 2-D float entries are their outer products. Built on first use.
const float* ResampleWeights1D(ResampleKernel kernel);

// Computes one entry (fx, fy) of a kernel's tables into `floats` and `fixed` (entry_stride
// elements each, unused slots 0), with the fixed weights in natural order or even-first.
void ComputeResampleEntry(ResampleKernel kernel, int32_t fx, int32_t fy, bool natural_order,
                          float* floats, int16_t* fixed);

// The bilinear table of the same indexing: 4096 entries of 4 floats, entry fy x 64 + fx:
// (1 - ty)(1 - tx), (1 - ty) tx, (1 - tx) ty, tx ty with tx = fx/64, ty = fy/64.
const float* BilinearTable();

}  // namespace molt
