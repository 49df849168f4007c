// PSD: documents made here of every depth, raw and PackBits, the channel counts, refusals and
// damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mediaio/common/byte_source.h"
#include "mediaio/psd/psd_format.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

// A document of width x height with `channels` planes of the given depth; planes[c] holds
// the samples (big-endian bytes), raw, or `packed` rows with their count table.
std::string Document(int32_t w, int32_t h, int channels, int bits, int mode, int version,
                     const std::string& image_data) {
  std::string s = "8BPS";
  PutU16(s, uint16_t(version), true);
  s.append(6, '\0');
  PutU16(s, uint16_t(channels), true);
  PutU32(s, uint32_t(h), true);
  PutU32(s, uint32_t(w), true);
  PutU16(s, uint16_t(bits), true);
  PutU16(s, uint16_t(mode), true);
  PutU32(s, 0, true);  // colour-mode data
  PutU32(s, 4, true);  // resources: four bytes to skip
  s.append("RSRC");
  PutU32(s, 0, true);  // layers
  return s + image_data;
}

BufferHold Decode(const std::string& bytes, int32_t want_alpha = 0, double range = 0) {
  return BufferHold(ReadPSDMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  FrameReadParams{want_alpha, -1, range}, "test.psd"));
}

TEST(Psd, PackBitsRows) {
  uint8_t out[3];
  const uint8_t run[2] = {0xFE, 0x07};
  ASSERT_TRUE(DecodePackBitsRow(run, 2, out, 3));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{7, 7, 7}));
  const uint8_t literal[4] = {0x02, 1, 2, 3};
  ASSERT_TRUE(DecodePackBitsRow(literal, 4, out, 3));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{1, 2, 3}));
  const uint8_t short_literal[3] = {0x02, 1, 2};
  EXPECT_FALSE(DecodePackBitsRow(short_literal, 3, out, 3));
  const uint8_t too_long[2] = {0x81, 9};  // a run of 128 into a row of 3: cut at the row
  EXPECT_TRUE(DecodePackBitsRow(too_long, 2, out, 3));
}

TEST(Psd, DepthsCompressionAndAlpha) {
  // 2 x 1, four channels, 8 bits, raw: red 10 20, green 30 40, blue 50 60, alpha 70 80.
  const std::string raw8 = Document(2, 1, 4, 8, 3, 1, std::string("\0\0\x0A\x14\x1E\x28\x32\x3C\x46\x50", 10));
  BufferHold a = Decode(raw8, 1);
  ASSERT_TRUE(a);
  uint8_t bgr[6], alpha[2];
  a->GetRowRGB24(0, 0, 2, bgr);
  a->GetAlphaRow(0, 0, 2, alpha);
  EXPECT_EQ(bgr[0], 50);
  EXPECT_EQ(bgr[2], 10);
  EXPECT_EQ(alpha[1], 80);
  // The same in PackBits: four rows of two literal bytes.
  std::string packed("\0\x01", 2);
  for (int c = 0; c < 4; ++c) PutU16(packed, 3, true);
  packed += std::string("\x01\x0A\x14\x01\x1E\x28\x01\x32\x3C\x01\x46\x50", 12);
  BufferHold b = Decode(Document(2, 1, 4, 8, 3, 1, packed), 1);
  ASSERT_TRUE(b);
  EXPECT_EQ(MaxDifference16(*a, *b), 0);
  EXPECT_TRUE(SameAlpha(*a, *b));
  // Five channels: no alpha.
  const std::string five = Document(2, 1, 5, 8, 3, 1, std::string("\0\0", 2) + std::string(10, '\x05'));
  EXPECT_EQ(Decode(five, 1)->AlphaMode(), -1);
  // 16 bits raw, and PackBits at 16 bits refused.
  std::string d16("\0\0", 2);
  for (uint16_t v : {1000, 2000, 3000}) PutU16(d16, v, true);
  BufferHold c = Decode(Document(1, 1, 3, 16, 3, 1, d16));
  ASSERT_TRUE(c);
  uint16_t rgba[4];
  c->GetRowRGBA64(0, 0, 1, rgba);
  EXPECT_EQ(rgba[2], 3000);
  std::string d16p = d16;
  d16p[1] = 1;
  EXPECT_FALSE(Decode(Document(1, 1, 3, 16, 3, 1, d16p)));
  // 32 bits with the range adjustment and alpha above 1.
  std::string d32("\0\0", 2);
  for (float f : {0.25f, 0.5f, 0.75f, 1.2f}) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(d32, bits, true);
  }
  BufferHold f32 = Decode(Document(1, 1, 4, 32, 3, 1, d32), 1, -2);
  ASSERT_TRUE(f32);
  EXPECT_FLOAT_EQ(f32->WhiteScale(), 0.5f);
  uint8_t fa;
  f32->GetAlphaRow(0, 0, 1, &fa);
  EXPECT_EQ(fa, 255);
}

TEST(Psd, RefusalsAndDamage) {
  const std::string data = std::string("\0\0", 2) + std::string(6, '\x01');
  ASSERT_TRUE(Decode(Document(2, 1, 3, 8, 3, 1, data)));
  EXPECT_FALSE(Decode(Document(2, 1, 3, 8, 4, 1, data)));   // CMYK
  EXPECT_FALSE(Decode(Document(2, 1, 3, 8, 1, 1, data)));   // grey
  EXPECT_FALSE(Decode(Document(2, 1, 3, 8, 3, 2, data)));   // large document
  EXPECT_FALSE(Decode(Document(2, 1, 2, 8, 3, 1, data)));   // two channels
  EXPECT_FALSE(Decode(Document(2, 1, 3, 12, 3, 1, data)));  // 12 bits
  const std::string good = Document(2, 1, 3, 8, 3, 1, data);
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(Decode(good.substr(0, n))) << n;
  std::string section = good;
  section[26] = char(0x7F);  // a colour-mode section reaching far past the file
  EXPECT_FALSE(Decode(section));
  // A PackBits count table whose row counts are 0 or beyond the row buffer.
  std::string zero("\0\x01", 2);
  for (int c = 0; c < 3; ++c) PutU16(zero, 0, true);
  EXPECT_FALSE(Decode(Document(2, 1, 3, 8, 3, 1, zero)));
  EXPECT_FALSE(Decode(Document(0x7FFFFFF, 0x7FFFFFF, 3, 8, 3, 1, data)));
}

}  // namespace
}  // namespace molt
