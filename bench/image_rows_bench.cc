// Row conversions of image buffers over a whole 4K frame (3840 x 2160), row by row, against the
// limit of a plain memcpy. Every benchmark counts the bytes it reads plus the bytes it writes,
// so the bytes_per_second of a conversion and of the memcpy of its larger side compare directly.
// The half conversions are also run against OpenEXR's own half type.
#include <Imath/half.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/buffers/half_buffers.h"
#include "imaging/buffers/half_convert.h"

namespace molt {
namespace {

constexpr int32_t kW = 3840, kH = 2160;
constexpr int64_t kPixels = int64_t{kW} * kH;

// Fills a buffer's samples with random bytes that are valid values (halves below 2).
void Fill(ImgBuffer* b) {
  PixelAccess a;
  void* p;
  b->GetPixelAccess(&a, &p, nullptr);
  std::mt19937 rng(1);
  const int64_t bytes = int64_t{a.rowStride} * a.height;
  auto* bytes8 = static_cast<uint8_t*>(p);
  for (int64_t i = 0; i < bytes; ++i) bytes8[i] = static_cast<uint8_t>(rng());
  if (a.sampleType == kDepthHalf) {
    auto* h = static_cast<uint16_t*>(p);
    for (int64_t i = 0; i < bytes / 2; ++i) h[i] &= 0x3FFF;
  } else if (a.sampleType == kDepthFloat) {
    auto* f = static_cast<float*>(p);
    for (int64_t i = 0; i < bytes / 4; ++i) f[i] = static_cast<float>(rng() % 1000) / 999.0f;
  }
}

void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kPixels * state.range(0));
  std::vector<uint8_t> src(bytes, 1), dst(bytes, 2);
  const size_t row = bytes / kH;
  for (auto _ : state) {
    for (int32_t y = 0; y < kH; ++y) memcpy(dst.data() + y * row, src.data() + y * row, row);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memcpy)
    ->ArgNames({"bytes_per_px"})
    ->ArgsProduct({{1, 2, 3, 4, 6, 8, 12}})
    ->Unit(benchmark::kMillisecond);

// A conversion: the buffer, the row operation, and the bytes per pixel of the row format.
struct Conversion {
  std::function<ImgBuffer*()> make;
  std::function<void(ImgBuffer*, int32_t y, void* row)> op;
  int32_t storage_bytes;  // per pixel in the buffer
  int32_t row_bytes;      // per pixel in the caller's row
};

void RunConversion(benchmark::State& state, const Conversion& c) {
  std::unique_ptr<ImgBuffer> image(c.make());
  Fill(image.get());
  // A frame-sized destination, so that the writes go to memory as they would in a frame copy.
  // Filled with the float 0.5, whose bytes are valid samples for the integer formats too.
  std::vector<float> rows(static_cast<size_t>(kPixels * c.row_bytes / 4) + 16, 0.5f);
  const int64_t row_stride = int64_t{kW} * c.row_bytes;
  for (auto _ : state) {
    auto* base = reinterpret_cast<uint8_t*>(rows.data());
    for (int32_t y = 0; y < kH; ++y) c.op(image.get(), y, base + y * row_stride);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels * (c.storage_bytes + c.row_bytes));
}

#define CONVERSION(name, maker, storage, row_bytes, body)                                       \
  void BM_##name(benchmark::State& state) {                                                     \
    RunConversion(state, {[] { return static_cast<ImgBuffer*>(maker); },                        \
                          [](ImgBuffer* b, int32_t y, void* r) { body; }, storage, row_bytes}); \
  }                                                                                             \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)

// Widening (the row is larger than the storage) and narrowing, colour and grey.
CONVERSION(Generic24_GetRGBA64, new Generic24(kW, kH, nullptr), 3, 8,
           b->GetRowRGBA64(0, y, kW, static_cast<uint16_t*>(r)));
CONVERSION(Generic24_SetRGBA64, new Generic24(kW, kH, nullptr), 3, 8,
           b->SetRowRGBA64(0, y, kW, static_cast<uint16_t*>(r)));
CONVERSION(Generic24_GetFloat, new Generic24(kW, kH, nullptr), 3, 12,
           b->GetRowFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(Generic24_SetFloat, new Generic24(kW, kH, nullptr), 3, 12,
           b->SetRowFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(Generic48_GetRGB24, new Generic48(kW, kH, nullptr), 6, 3,
           b->GetRowRGB24(0, y, kW, static_cast<uint8_t*>(r)));
CONVERSION(Generic48_SetRGB24, new Generic48(kW, kH, nullptr), 6, 3,
           b->SetRowRGB24(0, y, kW, static_cast<uint8_t*>(r)));
CONVERSION(Generic48_GetFloat, new Generic48(kW, kH, nullptr), 6, 12,
           b->GetRowFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(Generic48_SetFloat, new Generic48(kW, kH, nullptr), 6, 12,
           b->SetRowFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(GenericFloat_GetRGB24, new GenericFloat(kW, kH, 1.0f, nullptr), 12, 3,
           b->GetRowRGB24(0, y, kW, static_cast<uint8_t*>(r)));
CONVERSION(GenericHalf_GetFloat, new GenericHalf(kW, kH, 1.0f, nullptr), 6, 12,
           b->GetRowFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(GenericHalf_SetFloat, new GenericHalf(kW, kH, 1.0f, nullptr), 6, 12,
           b->SetRowFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(GenericHalf_GetRGB24, new GenericHalf(kW, kH, 1.0f, nullptr), 6, 3,
           b->GetRowRGB24(0, y, kW, static_cast<uint8_t*>(r)));
CONVERSION(Mono24_GetGreyFloat, new Mono24(kW, kH, nullptr), 1, 4,
           b->GetRowGreyFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(Mono24_SetGreyFloat, new Mono24(kW, kH, nullptr), 1, 4,
           b->SetRowGreyFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(Mono48_GetGrey8, new Mono48(kW, kH, nullptr), 2, 1,
           b->GetRowGrey8(0, y, kW, static_cast<uint8_t*>(r)));
CONVERSION(Mono48_SetGrey8, new Mono48(kW, kH, nullptr), 2, 1,
           b->SetRowGrey8(0, y, kW, static_cast<uint8_t*>(r)));
CONVERSION(MonoHalf_GetGreyFloat, new MonoHalf(kW, kH, 1.0f, nullptr), 2, 4,
           b->GetRowGreyFloat(0, y, kW, static_cast<float*>(r)));
CONVERSION(MonoFloat_GetGrey16, new MonoFloat(kW, kH, 1.0f, nullptr), 4, 2,
           b->GetRowGrey16(0, y, kW, static_cast<uint16_t*>(r)));

// ---- Half and float: ours (F16C path, and the table path) against OpenEXR's half type.

struct HalfData {
  std::vector<uint16_t> halves = std::vector<uint16_t>(kPixels * 3);
  std::vector<float> floats = std::vector<float>(kPixels * 3);
  HalfData() {
    std::mt19937 rng(2);
    for (auto& h : halves) h = static_cast<uint16_t>(rng() & 0x7BFF);
    for (auto& f : floats) f = static_cast<float>(rng() % 100000) / 997.0f;
  }
};
HalfData& Data() {
  static HalfData data;
  return data;
}

void BM_HalfToFloat_Ours(benchmark::State& state) {
  HalfData& d = Data();
  if (state.range(0) == 0) ForceHalfPathForTest(false);
  for (auto _ : state) {
    HalfToFloatRow(d.halves.data(), d.floats.data(), static_cast<int32_t>(d.halves.size()));
    benchmark::ClobberMemory();
  }
  ResetHalfPathForTest();
  state.SetBytesProcessed(state.iterations() * kPixels * 3 * 6);
}
BENCHMARK(BM_HalfToFloat_Ours)->ArgName("f16c")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_HalfToFloat_Imath(benchmark::State& state) {
  HalfData& d = Data();
  for (auto _ : state) {
    const size_t n = d.halves.size();
    for (size_t i = 0; i < n; ++i) {
      Imath::half h;
      h.setBits(d.halves[i]);
      d.floats[i] = static_cast<float>(h);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels * 3 * 6);
}
BENCHMARK(BM_HalfToFloat_Imath)->Unit(benchmark::kMillisecond);

void BM_FloatToHalf_Ours(benchmark::State& state) {
  HalfData& d = Data();
  if (state.range(0) == 0) ForceHalfPathForTest(false);
  for (auto _ : state) {
    FloatToHalfRow(d.floats.data(), d.halves.data(), static_cast<int32_t>(d.floats.size()));
    benchmark::ClobberMemory();
  }
  ResetHalfPathForTest();
  state.SetBytesProcessed(state.iterations() * kPixels * 3 * 6);
}
BENCHMARK(BM_FloatToHalf_Ours)->ArgName("f16c")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FloatToHalf_Imath(benchmark::State& state) {
  HalfData& d = Data();
  for (auto _ : state) {
    const size_t n = d.floats.size();
    for (size_t i = 0; i < n; ++i) d.halves[i] = Imath::half(d.floats[i]).bits();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixels * 3 * 6);
}
BENCHMARK(BM_FloatToHalf_Imath)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molt
