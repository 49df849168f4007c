// DPX: round trips of the written layouts, both byte orders, the header fields, the layouts
// read (padding, orientation, signed samples, packed 12-bit), refusals and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/test_support/temp_folder.h"
#include "mediaio/common/byte_source.h"
#include "mediaio/dpx/dpx_format.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

// Tests the DPX encoder and reader together: each case encodes an image, sometimes patches header
// bytes, decodes the result from memory, and then compares pixels or expects a refusal. Handmade
// builds a 2 x 2 16-bit file, rewrites its sign, padding and orientation fields, and splices in
// padding bytes, while U32 reads header numbers back in a chosen byte order. The sequence test
// calls DPXMovieOutput's Open and then WriteRGBA32, checks that the file number advances, and
// checks how settings set the flag. When oiiotool is installed, it also checks a file written by
// WriteImage with that tool.
BufferHold Decode(const std::string& bytes, int32_t want_alpha = 0, int32_t depth = -1) {
  return BufferHold(ReadDPXMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                  FrameReadParams{want_alpha, depth, 0}, "test.dpx"));
}

// Reads a header number at the given offset in the given byte order, through ByteSource.
uint32_t U32(const std::string& s, size_t at, bool big) {
  return ByteSource(reinterpret_cast<const uint8_t*>(s.data()), s.size()).U32At(at, big);
}

TEST(Dpx, WrittenLayoutsReadBack) {
  // depth is the source image's sample depth. tolerance is the largest 16-bit difference allowed
  // after a round trip; 10-bit cases allow 64 because dividing by 64 drops six low bits.
  struct Case {
    int32_t depth;
    bool alpha, squished;
    DpxLayout layout;
    int tolerance;
  } cases[] = {
      {3, true, true, DpxLayout::kRgbaFloat, 2}, {2, false, false, DpxLayout::kRgbFloat, 40},
      {1, true, false, DpxLayout::kRgba16, 0},   {1, false, false, DpxLayout::kRgb16, 0},
      {0, true, true, DpxLayout::kRgba8, 0},     {0, false, false, DpxLayout::kRgb10, 64},
      {2, false, true, DpxLayout::kRgb10, 64},
  };
  for (const Case& c : cases) {
    // Labels any failure with its case, since the loop runs seven cases in two byte orders.
    SCOPED_TRACE(testing::Message() << c.depth << c.alpha << c.squished);
    BufferHold source = PatternImage(11, 5, c.depth, c.alpha);
    // Checks the chooser first, so each case also proves which layout the writer would pick.
    ASSERT_EQ(ChooseDpxLayout(*source, c.alpha, c.squished), c.layout);
    for (bool big : {false, true}) {
      // Alpha is requested on reading, so alpha cases can compare their planes.
      BufferHold back = Decode(EncodeDpx(*source, c.layout, big, "x.dpx", 1.0f, nullptr), 1);
      ASSERT_TRUE(back);
      EXPECT_LE(MaxDifference16(*source, *back), c.tolerance);
      if (c.alpha) {
        EXPECT_EQ(back->AlphaMode(), 1);
        EXPECT_TRUE(SameAlpha(*source, *back));  // our own 8-bit RGBA files read back too
      }
    }
  }
}

TEST(Dpx, HeaderFieldsAsWritten) {
  BufferHold image = PatternImage(100, 50, 1, false);
  const std::string file = EncodeDpx(*image, DpxLayout::kRgb16, false, "/out/a.dpx", 0.9f, nullptr);
  // 100 x 50 pixels at 6 bytes each gives 30000 pixel bytes after the header.
  EXPECT_EQ(file.size(), 2048u + 30000u);
  EXPECT_EQ(file.substr(0, 4), "XPDS");
  EXPECT_EQ(U32(file, 4, false), 2048u);
  EXPECT_EQ(U32(file, 16, false), 2048u + 30000u);
  EXPECT_EQ(U32(file, 24, false), 1664u);
  EXPECT_EQ(U32(file, 28, false), 384u);
  EXPECT_EQ(file.substr(8, 5), std::string("V1.0\0", 5));
  EXPECT_EQ(file.substr(780 + 40, 8), std::string("16b RGB\0", 8));
  // An aspect of 0.9 becomes the numerator 900 over 1000.
  EXPECT_EQ(U32(file, 1628, false), 900u);
  EXPECT_EQ(uint8_t(file[1356]), 0xFF);  // reserved bytes stay 0xFF
  // 10-bit values read back expanded as v x 64 + v / 16.
  BufferHold grey(NewImgBufferOfDepth(1, 1, 1, 1));
  // The multiples of 64 make the 10-bit values exactly 1000, 512 and 3.
  const uint16_t px[4] = {1000 * 64, 512 * 64, 3 * 64, 0};
  grey->SetRowRGBA64(0, 0, 1, px);
  BufferHold back = Decode(EncodeDpx(*grey, DpxLayout::kRgb10, true, "b.dpx", 1.0f, nullptr));
  uint16_t rgba[4];
  back->GetRowRGBA64(0, 0, 1, rgba);
  // 1000 x 64 + 1000 / 16 = 64000 + 62 = 64062.
  EXPECT_EQ(rgba[0], 1000 * 64 + 1000 / 16);
  EXPECT_EQ(rgba[2], 3 * 64 + 3 / 16);
}

// A hand-made 2 x 2 16-bit RGB file with the given element fields.
std::string Handmade(uint32_t padding, uint16_t orientation, uint32_t sign, bool big) {
  BufferHold image = PatternImage(2, 2, 1, false);
  std::string f = EncodeDpx(*image, DpxLayout::kRgb16, big, "h.dpx", 1.0f, nullptr);
  auto set32 = [&](size_t at, uint32_t v) {
    std::string s;
    PutU32(s, v, big);
    f.replace(at, 4, s);
  };
  // The sign field sits at 780 and the padding field at 780 + 32.
  set32(780, sign);
  set32(780 + 32, padding);
  std::string o;
  PutU16(o, orientation, big);
  f.replace(768, 2, o);
  // 0 and all-ones mean no padding, so nothing is inserted and both must read like the plain file.
  if (padding != 0 && padding != 0xFFFFFFFF) {
    // Insert the padding after the first row.
    f.insert(2048 + 12, std::string(padding, '\0'));
  }
  return f;
}

TEST(Dpx, PaddingOrientationAndSignedSamples) {
  BufferHold plain = Decode(Handmade(0, 0, 0, false));
  BufferHold ff = Decode(Handmade(0xFFFFFFFF, 0, 0, false));
  // Padding is tested in big-endian order, and it is inserted after the first row's 2 x 6 = 12
  // bytes.
  BufferHold padded = Decode(Handmade(4, 0, 0, true));
  BufferHold flipped = Decode(Handmade(0, 1, 0, false));
  ASSERT_TRUE(plain && ff && padded && flipped);
  EXPECT_EQ(MaxDifference16(*plain, *ff), 0);
  EXPECT_EQ(MaxDifference16(*plain, *padded), 0);
  uint16_t a[4], b[4];
  plain->GetRowRGBA64(0, 0, 1, a);
  // Orientation 1 stores rows bottom first, so row 1 of the flipped file must equal row 0 of the
  // plain one.
  flipped->GetRowRGBA64(0, 1, 1, b);
  EXPECT_EQ(a[0], b[0]);
  // Signed samples: -5 reads as 0, 1000 as 2000.
  BufferHold one(NewImgBufferOfDepth(1, 1, 1, 1));
  // uint16_t(-5) is 65531, which reads as -5 when samples are signed.
  const uint16_t px[4] = {uint16_t(-5), 1000, 0, 0};
  one->SetRowRGBA64(0, 0, 1, px);
  std::string s = EncodeDpx(*one, DpxLayout::kRgb16, false, "s.dpx", 1.0f, nullptr);
  // Sets the low byte of the little-endian sign field to 1, which marks the samples as signed.
  s[780] = 1;
  BufferHold back = Decode(s);
  ASSERT_TRUE(back);
  back->GetRowRGBA64(0, 0, 1, a);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 2000);
}

TEST(Dpx, RefusalsAndDamage) {
  // A 4 x 4 8-bit image written as 10-bit RGB is the base that every refusal patches.
  BufferHold image = PatternImage(4, 4, 0, false);
  const std::string good = EncodeDpx(*image, DpxLayout::kRgb10, false, "g.dpx", 1.0f, nullptr);
  ASSERT_TRUE(Decode(good));
  struct Case {
    size_t at;
    std::string bytes;
  } refusals[] = {
      {0, "ABCD"},                             // magic
      {660, std::string("\x01\0\0\0", 4)},     // encrypted
      {768, std::string("\x02\0", 2)},         // orientation
      {770, std::string("\x02\0", 2)},         // two elements
      {780 + 24, std::string("\0\0", 2)},      // 10-bit packing 0
      {780 + 20, std::string("\x06", 1)},      // luminance
      {780 + 26, std::string("\x01\0", 2)},    // run-length
      {780, std::string("\x01\0\0\0", 4)},     // signed 10-bit
      {772, std::string("\xFF\xFF\xFF\x7F", 4)},  // a width no file holds
  };
  // Each refusal patches a fresh copy, so only one field is ever wrong.
  for (const Case& c : refusals) {
    std::string bad = good;
    bad.replace(c.at, c.bytes.size(), c.bytes);
    EXPECT_FALSE(Decode(bad)) << c.at;
  }
  // Cuts the file to empty, mid-header, exactly the header, and one byte short of full.
  for (size_t n : {size_t{0}, size_t{700}, size_t{1500}, size_t{2048}, good.size() - 1}) {
    EXPECT_FALSE(Decode(good.substr(0, n))) << n;
  }
  std::string far = good;
  // A data offset beyond the file's end must be refused even though the header is otherwise
  // intact.
  far.replace(780 + 28, 4, std::string("\xF0\xFF\xFF\x0F", 4));  // data offset past the end
  EXPECT_FALSE(Decode(far));
}

TEST(Dpx, SequenceWriterAndTools) {
  TempFolder folder;
  DPXMovieOutput w;
  OutputSpec spec;
  spec.path.AssignText(folder.File("out0009.dpx").c_str());
  spec.width = 3;
  spec.height = 2;
  // Open takes out0009.dpx as the first name of a 3 x 2 sequence.
  ASSERT_TRUE(w.Open(spec));
  std::vector<uint8_t> frame(3 * 2 * 4, 100);
  ASSERT_TRUE(w.WriteRGBA32(frame.data()));
  EXPECT_STREQ(w.Path(), folder.File("out0010.dpx").c_str());
  const std::string bytes = FileBytes(folder.File("out0009.dpx"));
  // Raw frames are written big-endian.
  EXPECT_EQ(bytes.substr(0, 4), "SDPX");
  BufferHold back(ReadDPXImage(folder.File("out0009.dpx").c_str(), FrameReadParams{0, 1, 0}));
  ASSERT_TRUE(back);
  uint16_t px[4];
  back->GetRowRGBA64(0, 0, 1, px);
  // 8-bit 100 is 25700 in 16 bits; 25700 / 64 = 401, and 401 x 64 + 401 / 16 = 25664 + 25 = 25689.
  EXPECT_EQ(px[0], 100 * 257 / 64 * 64 + (100 * 257 / 64) / 16);
  for (const char* t : {"none", "dpx: 0", "dpx: 1"}) {
    w.ParseSettings(t);
    EXPECT_EQ(w.Flag(), t[5] == '1' ? 1 : 0) << t;
  }
  // The tool check is optional: without oiiotool the rest of the test is skipped.
  if (!ToolInstalled("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  const std::string path = folder.File("tool.dpx");
  ASSERT_TRUE(w.WriteImage(path.c_str(), *PatternImage(21, 9, 1, false)));
  const std::string info = CommandOutput("oiiotool --info '" + path + "'");
  // oiiotool must report the 21 x 9 size and 3 channels.
  EXPECT_NE(info.find("21 x    9, 3 channel"), std::string::npos) << info;
}

}  // namespace
}  // namespace molt
