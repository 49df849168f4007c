// A frame through the colour table its request names, by the installed services.
#include <gtest/gtest.h>

#include "imaging/buffers/buffer_create.h"
#include "imaging/filters/apply_color_table.h"
#include "imaging/requests/request_tables.h"

namespace molt {
namespace {

// A "table" that inverts 16-bit samples and halves float ones.
void Invert16(const void*, const uint16_t* src, uint16_t* dst, int32_t count) {
  // Takes four samples per pixel and leaves index 3 of each unwritten (indices 3, 7 and 11 for
  // count 3).
  for (int32_t i = 0; i < 4 * count; ++i)
    if (i % 4 != 3) dst[i] = static_cast<uint16_t>(65535 - src[i]);
}
void HalfFloat(const void*, const float* src, float* dst, int32_t count) {
  // Takes three floats per pixel; the first argument is ignored, as in Invert16.
  for (int32_t i = 0; i < 3 * count; ++i) dst[i] = src[i] / 2;
}
void* Find(const StringBuf&) { return nullptr; }
void Nothing(void*) {}

TEST(ApplyColorTableTest, SixteenBitAndFloatRowsGoThroughTheTable) {
  static const ColorTableServices services = {Find, Nothing, Nothing, Invert16, HalfFloat};
  SetColorTableServices(&services);
  FetchRequest request;
  int marker = 0;
  request.colorTable = &marker;
  ImgBuffer* words = NewGeneric48OrEmpty(3, 2, nullptr);
  uint16_t row[12] = {0, 1000, 65535, 0, 7, 7, 7, 0, 40000, 0, 1, 0};
  words->SetRowRGBA64(0, 1, 3, row);
  // With keep set, the result must be a new buffer, and keep comes back as 0.
  int32_t keep = 1;
  ImgBuffer* out = ApplyColorTable(false, words, &keep, request);
  ASSERT_NE(out, words);  // the source was kept
  EXPECT_EQ(keep, 0);
  uint16_t got[12];
  out->GetRowRGBA64(0, 1, 3, got);
  // 65535 - 0 = 65535; likewise 65535 - 1000 = 64535 for got[1] and 65535 - 40000 = 25535 for
  // got[8].
  EXPECT_EQ(got[0], 65535);
  EXPECT_EQ(got[1], 64535);
  EXPECT_EQ(got[8], 25535);
  words->GetRowRGBA64(0, 1, 3, got);
  EXPECT_EQ(got[0], 0);
  ImgBuffer* floats = NewGenericFloatOrEmpty(2, 1, 2.0f, nullptr);
  float f[6] = {0.25f, 0.5f, 0, 1, 0.125f, 0.5f};
  floats->SetRowFloat(0, 0, 2, f);
  // keep 0 lets the float frame be changed in place.
  keep = 0;
  EXPECT_EQ(ApplyColorTable(false, floats, &keep, request), floats);  // in place
  floats->GetRowFloat(0, 0, 2, f);
  // The 0.5 written to f[1], halved by HalfFloat.
  EXPECT_FLOAT_EQ(f[1], 0.25f);
  floats->Release();
  out->Release();
  words->Release();
  // Clears the request's table and the global services so later tests start without them.
  request.colorTable = nullptr;
  SetColorTableServices(nullptr);
}

}  // namespace
}  // namespace molt
