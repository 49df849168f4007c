// Half conversions; see half_convert.h. The table path uses OpenEXR's half type: its
// half-to-float table and its float-to-half conversion (round to nearest even, overflow to
// infinity, small values to subnormals), which give exactly what F16C gives.
#include "imaging/buffers/half_convert.h"

#include <Imath/half.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "foundation/cpu_features.h"
#include "imaging/buffers/half_convert_f16c.h"
#include "imaging/buffers/pixel_rows.h"

namespace molt {

namespace {

// -1: the processor decides; 0 or 1: forced by a test.
std::atomic<int> g_forced_path{-1};

// The processor probe runs only on the first call; the function-local static makes that first
// initialisation thread-safe, and later calls just read the cached flag.
bool CpuHasF16c() {
  static const bool has = (ProbeCpuFeatures() & kCpuF16c) != 0;
  return has;
}

// The library table is indexed directly by the 16-bit pattern, so every half, including infinities
// and NaNs, maps to a float without a branch.
inline float TableHalfToFloat(uint16_t h) { return imath_half_to_float_table[h].f; }
inline uint16_t TableFloatToHalf(float f) { return imath_float_to_half(f); }

// Converts n floats from a chunked source: fill(floats, start, count) writes `count` floats
// for values start.., which then go to dst as halves. Keeps the per-value routines free of
// allocation while the conversion runs in bulk.
template <class Fill>
void FloatsToHalves(uint16_t* dst, int32_t n, Fill fill) {
  // A chunk of 256 floats lives on the stack (1 KiB). For n = 600 the fill sees (start 0, count
  // 256), (256, 256) and (512, 88), and each chunk goes to dst + done through FloatToHalfRow, so
  // the path choice applies here too; n <= 0 runs no chunk.
  constexpr int32_t kChunk = 256;
  float floats[kChunk];
  for (int32_t done = 0; done < n; done += kChunk) {
    int32_t m = n - done < kChunk ? n - done : kChunk;
    fill(floats, done, m);
    FloatToHalfRow(floats, dst + done, m);
  }
}

}  // namespace

bool HalfUsesF16c() {
  int forced = g_forced_path.load(std::memory_order_relaxed);
  // A forced value wins over the probe, but forcing 1 on a processor without F16C still gives the
  // table path, so the F16C instructions are reached only when the processor has them.
  if (forced >= 0) return forced == 1 && CpuHasF16c();
  return CpuHasF16c();
}

// Relaxed ordering publishes only the flag; a row conversion reads it once at its start, a
// single-value conversion once per value.
void ForceHalfPathForTest(bool use_f16c) {
  g_forced_path.store(use_f16c ? 1 : 0, std::memory_order_relaxed);
}
void ResetHalfPathForTest() { g_forced_path.store(-1, std::memory_order_relaxed); }

// Each single-value call repeats the path check; loops over many values do better through the row
// routines, which check once.
float HalfToFloat(uint16_t h) { return HalfUsesF16c() ? HalfToFloatF16c(h) : TableHalfToFloat(h); }

uint16_t FloatToHalf(float f) { return HalfUsesF16c() ? FloatToHalfF16c(f) : TableFloatToHalf(f); }

void HalfToFloatRow(const uint16_t* src, float* dst, int32_t n) {
  if (HalfUsesF16c()) {
    HalfToFloatRowF16c(src, dst, n);
    return;
  }
  for (int32_t i = 0; i < n; ++i) dst[i] = TableHalfToFloat(src[i]);
}

void FloatToHalfRow(const float* src, uint16_t* dst, int32_t n) {
  if (HalfUsesF16c()) {
    FloatToHalfRowF16c(src, dst, n);
    return;
  }
  for (int32_t i = 0; i < n; ++i) dst[i] = TableFloatToHalf(src[i]);
}

// The index is widened to 64 bits before the step, so step can pick one channel out of interleaved
// bytes, e.g. step 4 reads every fourth byte.
void BytesToHalf(const uint8_t* src, int32_t step, uint16_t* dst, int32_t n) {
  FloatsToHalves(dst, n, [&](float* f, int32_t start, int32_t m) {
    for (int32_t i = 0; i < m; ++i)
      f[i] = static_cast<float>(src[static_cast<int64_t>(start + i) * step]) * 0.003921569f;
  });
}

void RGBA8ToHalfRGB(const uint8_t* src, float scale, HalfRGB* dst, int32_t n) {
  // The HalfRGB array is treated as 3n contiguous halves from dst->r (the struct is exactly 6
  // bytes). Value v is channel v % 3 of pixel v / 3: v = 7 reads byte 4 x 2 + 1 = 9, so the fourth
  // byte of each pixel is never read.
  FloatsToHalves(&dst->r, 3 * n, [&](float* f, int32_t start, int32_t m) {
    for (int32_t i = 0; i < m; ++i) {
      int32_t v = start + i;
      f[i] = static_cast<float>(src[4 * (v / 3) + v % 3]) * scale;
    }
  });
}

void BGR24ToHalfRGB(const uint8_t* src, float scale, HalfRGB* dst, int32_t n) {
  FloatsToHalves(&dst->r, 3 * n, [&](float* f, int32_t start, int32_t m) {
    for (int32_t i = 0; i < m; ++i) {
      int32_t v = start + i;
      // The channel order is reversed inside each 3-byte pixel: v = 6 (R of pixel 2) reads byte 3
      // x 2 + 2 = 8, and v = 7 (G) reads byte 7.
      f[i] = static_cast<float>(src[3 * (v / 3) + 2 - v % 3]) * scale;
    }
  });
}

void RGBA64ToHalfRGB(const uint16_t* src, float scale, HalfRGB* dst, int32_t n) {
  FloatsToHalves(&dst->r, 3 * n, [&](float* f, int32_t start, int32_t m) {
    for (int32_t i = 0; i < m; ++i) {
      int32_t v = start + i;
      // Same indexing as the 8-bit RGBA form, on 16-bit samples; scale sets the range, e.g.
      // 1/65535 maps 65535 to 1.0.
      f[i] = static_cast<float>(src[4 * (v / 3) + v % 3]) * scale;
    }
  });
}

uint8_t* BuildHalfTo8Table(float white) {
  // One byte per half bit pattern; a failed malloc returns null to the caller.
  auto* table = static_cast<uint8_t*>(malloc(65536));
  if (!table) return nullptr;
  // Every entry is converted through the table path whatever the F16C choice, so the table is the
  // same on every processor. With white 2.0 the scale is 510.
  const float scale = 255.0f * white;
  for (int32_t h = 0; h < 65536; ++h)
    table[h] =
        static_cast<uint8_t>(FloatToInt(TableHalfToFloat(static_cast<uint16_t>(h)), scale, 255.0f));
  return table;
}

const uint8_t* SharedHalfTo8Table() {
  // Built on the first call, once; if that malloc fails, the shared pointer stays null for the
  // rest of the process.
  static const uint8_t* shared = BuildHalfTo8Table(1.0f);
  return shared;
}

// ---- Plane extraction

namespace {

const uint16_t* SourceRow(const HalfPlaneRows* t, int32_t row) {
  // Row offsets are widened to 64 bits, so row x step may exceed the 32-bit range.
  return t->src + static_cast<int64_t>(row) * t->srcStep;
}
float* DestRow(const HalfPlaneRows* t, int32_t row) {
  return t->dst + static_cast<int64_t>(row) * t->dstStep;
}

void ChannelToFloat(const HalfPlaneRows* t, int32_t row, int32_t channel) {
  const uint16_t* src = SourceRow(t, row) + channel;
  float* dst = DestRow(t, row);
  if (HalfUsesF16c()) {
    // Stride 3 steps over interleaved R, G, B halves, the channel having been added to the row
    // start.
    HalfToFloatStridedF16c(src, 3, dst, t->count);
    return;
  }
  for (int32_t i = 0; i < t->count; ++i) dst[i] = TableHalfToFloat(src[3 * i]);
}

}  // namespace

void HalfRowToPlanes(const HalfPlaneRows* t, int32_t row) {
  const uint16_t* src = SourceRow(t, row);
  float* dst = DestRow(t, row);
  // Channel c of pixel i goes to dst[i + c x planeOffset] in the same destination row; each value
  // repeats the path check through HalfToFloat.
  const int64_t plane = t->planeOffset;
  for (int32_t i = 0; i < t->count; ++i) {
    dst[i] = HalfToFloat(src[3 * i]);
    dst[i + plane] = HalfToFloat(src[3 * i + 1]);
    dst[i + 2 * plane] = HalfToFloat(src[3 * i + 2]);
  }
}

void HalfRowRedToFloat(const HalfPlaneRows* t, int32_t row) { ChannelToFloat(t, row, 0); }
void HalfRowGreenToFloat(const HalfPlaneRows* t, int32_t row) { ChannelToFloat(t, row, 1); }
void HalfRowBlueToFloat(const HalfPlaneRows* t, int32_t row) { ChannelToFloat(t, row, 2); }

void HalfRowLumaToFloat(const HalfPlaneRows* t, int32_t row) {
  const uint16_t* src = SourceRow(t, row);
  float* dst = DestRow(t, row);
  for (int32_t i = 0; i < t->count; ++i) {
    float r = HalfToFloat(src[3 * i]), g = HalfToFloat(src[3 * i + 1]);
    float b = HalfToFloat(src[3 * i + 2]);
    // The Rec. 709 luminance weights sum to 1.0, so a grey pixel with r = g = b keeps its value.
    dst[i] = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  }
}

void HalfGreyRowToFloat(const HalfPlaneRows* t, int32_t row) {
  // A grey source holds one half per pixel, so the whole row converts in one bulk call.
  HalfToFloatRow(SourceRow(t, row), DestRow(t, row), t->count);
}

}  // namespace molt
