// Building the resampling tables; see resample_tables.h.
#include "imaging/kernels/resample_tables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <vector>

#include "solver/pixel_kernels.h"

namespace molt {

namespace {

constexpr double kPi = std::numbers::pi;
// Every fixed-point entry is adjusted to sum to exactly this value.
constexpr int32_t kFixedOne = 16384;  // 1.0 in 14 fraction bits

// Stride is taps squared rounded up to a multiple of 8 (16, or 36 to 40), so the fixed weights
// reorder in whole groups of eight. Centre lists the indices of the middle 2 x 2 taps: rows and
// columns 1 and 2 for 4 taps, 2 and 3 for 6.
struct KernelShape {
  int32_t taps;
  int32_t stride;
  int32_t centre[4];  // the four central taps, which take the rounding remainder
};

KernelShape ShapeOf(ResampleKernel kernel) {
  if (kernel == ResampleKernel::kLanczos3) return {6, 40, {14, 15, 20, 21}};
  return {4, 16, {5, 6, 9, 10}};
}

// Tap distances in pixels for a fraction f (1/64 pixel): tap k sits at offset k - (T/2 - 1).
double TapDistance(int32_t f, int32_t k, int32_t taps) {
  // Example with 4 taps and f = 16 (a quarter pixel): taps 0 to 3 lie at 1.25, 0.25, 0.75 and 1.75
  // pixels.
  return std::fabs(static_cast<double>(f + 64 * (taps / 2 - 1) - 64 * k)) / 64.0;
}

// 64-byte aligned, zeroed, never freed.
template <typename T>
T* NewTableMemory(int64_t elements) {
  // Rounds the size up to a multiple of 64, because aligned_alloc takes only sizes that are
  // multiples of the alignment.
  const size_t bytes = (static_cast<size_t>(elements) * sizeof(T) + 63) / 64 * 64;
  void* memory = std::aligned_alloc(64, bytes);
  if (!memory) std::abort();  // start-up cannot go on without its tables
  std::memset(memory, 0, bytes);
  return static_cast<T*>(memory);
}

struct TableSlot {
  std::once_flag once;
  ResampleTable table{};
};

TableSlot& Slot(ResampleKernel kernel) {
  // Indexed by the enum's value 0 to 2; the slots live until exit and their tables are never
  // freed.
  static TableSlot slots[3];
  return slots[static_cast<int32_t>(kernel)];
}

void Build(ResampleKernel kernel) {
  TableSlot& slot = Slot(kernel);
  // call_once makes concurrent first callers wait, and the table is stored only after every entry
  // is written.
  std::call_once(slot.once, [&] {
    const KernelShape shape = ShapeOf(kernel);
    const bool natural = ConvolveTapsNaturalOrder();
    float* floats = NewTableMemory<float>(int64_t{kResampleEntries} * shape.stride);
    int16_t* fixed = NewTableMemory<int16_t>(int64_t{kResampleEntries} * shape.stride);
    for (int32_t fy = 0; fy < kResamplePhases; ++fy) {
      for (int32_t fx = 0; fx < kResamplePhases; ++fx) {
        // The entry of (fx, fy) starts at (fy x 64 + fx) x stride, the same indexing the header
        // documents.
        const int64_t at = int64_t{fy * kResamplePhases + fx} * shape.stride;
        ComputeResampleEntry(kernel, fx, fy, natural, floats + at, fixed + at);
      }
    }
    slot.table = ResampleTable{shape.taps, shape.stride, floats, fixed, natural};
  });
}

}  // namespace

double Lanczos(double x, int32_t a) {
  // Avoids 0/0 at the centre, where the kernel's limit is 1.
  if (x == 0) return 1;
  // Zero outside the support of a lobes.
  if (x >= a) return 0;
  return a * std::sin(kPi * x) * std::sin(kPi * x / a) / (kPi * kPi * x * x);
}

double ResampleKernelWeight(ResampleKernel kernel, double x) {
  switch (kernel) {
    case ResampleKernel::kLanczos2:
      return Lanczos(x, 2);
    case ResampleKernel::kLanczos3:
      return Lanczos(x, 3);
    case ResampleKernel::kMitchell:
      return MitchellNetravali(x);
  }
  // Reached only by a value outside the three enumerators.
  return 0;
}

int32_t ResampleKernelTaps(ResampleKernel kernel) {
  return kernel == ResampleKernel::kLanczos3 ? 6 : 4;
}

const float* ResampleWeights1D(ResampleKernel kernel) {
  static std::once_flag once[3];
  // Static and never cleared, so the returned pointer stays valid after the call.
  static std::vector<float> tables[3];
  const int32_t which = static_cast<int32_t>(kernel);
  std::call_once(once[which], [&] {
    const int32_t taps = ResampleKernelTaps(kernel);
    std::vector<float>& t = tables[which];
    t.resize(static_cast<size_t>(kResamplePhases) * taps);
    for (int32_t f = 0; f < kResamplePhases; ++f) {
      // Six slots cover the largest tap count.
      double w[6], sum = 0;
      for (int32_t l = 0; l < taps; ++l) {
        w[l] = ResampleKernelWeight(kernel, TapDistance(f, l, taps));
        sum += w[l];
      }
      // Each phase is divided by its own sum, so its weights sum to 1 within float rounding.
      for (int32_t l = 0; l < taps; ++l) t[f * taps + l] = static_cast<float>(w[l] / sum);
    }
  });
  return tables[which].data();
}

double MitchellNetravali(double x) {
  // Example: x = 0 gives (16/3)/6 = 8/9, and x = 1 gives (7 - 12 + 16/3)/6 = 1/18, the values the
  // tests check.
  if (x < 1) return ((7 * x - 12) * x * x + 16.0 / 3.0) / 6;
  if (x < 2) return (((12 - (7.0 / 3.0) * x) * x - 20) * x + 32.0 / 3.0) / 6;
  return 0;
}

void ComputeResampleEntry(ResampleKernel kernel, int32_t fx, int32_t fy, bool natural_order,
                          float* floats, int16_t* fixed) {
  const KernelShape shape = ShapeOf(kernel);
  const int32_t t = shape.taps;
  // 36 covers the 6 x 6 taps of Lanczos-3.
  double w[36];
  double sum = 0;
  for (int32_t k = 0; k < t; ++k) {
    const double wy = ResampleKernelWeight(kernel, TapDistance(fy, k, t));
    for (int32_t l = 0; l < t; ++l) {
      // The 2-D weight is the product of the column and row weights, normalised below by the sum
      // over the whole block.
      w[k * t + l] = ResampleKernelWeight(kernel, TapDistance(fx, l, t)) * wy;
      sum += w[k * t + l];
    }
  }
  // Zero-initialised, so the padding slots t x t .. stride - 1 reach the fixed table as 0.
  int32_t p[40] = {};
  int32_t fixed_sum = 0;
  for (int32_t i = 0; i < t * t; ++i) {
    floats[i] = static_cast<float>(w[i] / sum);
    p[i] = static_cast<int32_t>(std::nearbyint(w[i] * kFixedOne / sum));  // ties to even
    fixed_sum += p[i];
  }
  // Writes the float padding explicitly, because a caller's buffer (as in the tests) may not be
  // zeroed.
  for (int32_t i = t * t; i < shape.stride; ++i) floats[i] = 0;
  // The remainder goes to the largest central tap (the lowest index on a tie), so that the
  // entry sums to exactly 1.
  int32_t largest = shape.centre[0];
  for (int32_t c : shape.centre)
    if (p[c] > p[largest]) largest = c;
  // The remainder may be negative when rounding overshoots. Example: the Mitchell whole-pixel
  // entry rounds to 16386, so its centre loses 2.
  p[largest] += kFixedOne - fixed_sum;
  static const int32_t kEvenFirst[8] = {0, 2, 4, 6, 1, 3, 5, 7};
  // Reordering only permutes within each group of eight, so the sum stays 16384 in either order.
  for (int32_t g = 0; g < shape.stride; g += 8) {
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t from = g + (natural_order ? i : kEvenFirst[i]);
      fixed[g + i] = static_cast<int16_t>(p[from]);
    }
  }
}

void BuildLanczos2Tables() { Build(ResampleKernel::kLanczos2); }
void BuildLanczos3Tables() { Build(ResampleKernel::kLanczos3); }
void BuildMitchellTables() { Build(ResampleKernel::kMitchell); }

void BuildResampleTables() {
  BuildLanczos2Tables();
  BuildLanczos3Tables();
  BuildMitchellTables();
  // Called for its side effect of building the bilinear table.
  BilinearTable();
}

const ResampleTable& ResampleTableOf(ResampleKernel kernel) {
  // Build returns only after the table is stored, so the reference it returns is complete.
  Build(kernel);
  return Slot(kernel).table;
}

const float* BilinearTable() {
  // A static local is initialised once, even when several threads call this at the same time.
  static const float* table = [] {
    float* t = NewTableMemory<float>(int64_t{kResampleEntries} * 4);
    for (int32_t fy = 0; fy < kResamplePhases; ++fy) {
      for (int32_t fx = 0; fx < kResamplePhases; ++fx) {
        const float tx = fx / 64.0f, ty = fy / 64.0f;
        float* e = t + 4 * (fy * kResamplePhases + fx);
        e[0] = (1 - ty) * (1 - tx);
        e[1] = (1 - ty) * tx;
        // Same value as ty x (1 - tx); the product order follows the header's formula.
        e[2] = (1 - tx) * ty;
        e[3] = tx * ty;
      }
    }
    return t;
  }();
  return table;
}

}  // namespace molt
