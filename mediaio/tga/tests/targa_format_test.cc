// Targa: round trips, the packets written byte for byte, both row orders, the extension area,
// and files that are refused or damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/test_support/temp_folder.h"
#include "mediaio/tga/targa_format.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

BufferHold Decode(const std::string& bytes, int32_t want_alpha = 0) {
  return BufferHold(ReadTargaMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    FrameReadParams{want_alpha, -1, 0}, "test.tga"));
}

// The packets of one row given as (is run, count) pairs.
std::vector<std::pair<bool, int>> Packets(const std::string& row, int bpp) {
  std::vector<std::pair<bool, int>> out;
  size_t i = 0;
  while (i < row.size()) {
    const uint8_t head = row[i];
    const int n = (head & 0x7F) + 1;
    out.push_back({(head & 0x80) != 0, n});
    i += 1 + size_t((head & 0x80) ? 1 : n) * bpp;
  }
  return out;
}

TEST(Targa, PacketsAreCutAsSpecified) {
  std::vector<uint8_t> same(300 * 4, 7);
  std::string row;
  EncodeTargaRow(same.data(), 300, 3, &row);
  EXPECT_EQ(Packets(row, 3), (std::vector<std::pair<bool, int>>{{true, 128}, {true, 128}, {true, 44}}));
  EXPECT_EQ(row.size(), 3u * 4);
  std::vector<uint8_t> differ(200 * 4);
  for (int i = 0; i < 200; ++i) differ[4 * i] = uint8_t(i);
  row.clear();
  EncodeTargaRow(differ.data(), 200, 3, &row);
  EXPECT_EQ(Packets(row, 3), (std::vector<std::pair<bool, int>>{{false, 128}, {false, 72}}));
  // Pixels that differ only in alpha form no run, even when alpha is not written.
  const uint8_t alpha_only[8] = {1, 2, 3, 10, 1, 2, 3, 20};
  row.clear();
  EncodeTargaRow(alpha_only, 2, 3, &row);
  EXPECT_EQ(row, std::string("\x01\x03\x02\x01\x03\x02\x01", 7));
  // A raw pixel, then a run of three.
  const uint8_t mixed[16] = {9, 9, 9, 0, 5, 5, 5, 0, 5, 5, 5, 0, 5, 5, 5, 0};
  row.clear();
  EncodeTargaRow(mixed, 4, 3, &row);
  EXPECT_EQ(row, std::string("\x00\x09\x09\x09\x82\x05\x05\x05", 8));
}

TEST(Targa, RoundTripsCompressedOrNotWithAndWithoutAlpha) {
  TempFolder folder;
  for (bool alpha : {false, true}) {
    for (bool compress : {false, true}) {
      BufferHold source = PatternImage(31, 9, 0, alpha);
      TargaMovieOutput w;
      w.SetFlag(compress);
      w.SetAlphaFlag(alpha);
      const std::string path = folder.File("rt.tga");
      ASSERT_TRUE(w.WriteImage(path.c_str(), *source));
      BufferHold back(ReadTargaImage(path.c_str(), FrameReadParams{1, -1, 0}));
      ASSERT_TRUE(back);
      EXPECT_EQ(MaxDifference16(*source, *back), 0);
      EXPECT_EQ(back->AlphaMode(), alpha ? 1 : -1);
      if (alpha) EXPECT_TRUE(SameAlpha(*source, *back));
      const std::string bytes = FileBytes(path);
      EXPECT_EQ(bytes[2], compress ? 10 : 2);
      EXPECT_EQ(bytes.substr(bytes.size() - 18), std::string("TRUEVISION-XFILE.\0", 18));
    }
  }
}

TEST(Targa, RowOrderExtensionAreaAndOldFiles) {
  // A 1 x 2 uncompressed 24-bit file, bottom row first, without footer (an older file).
  std::string bottom_up(18, '\0');
  bottom_up[2] = 2;
  bottom_up[12] = 1;
  bottom_up[14] = 2;
  bottom_up[16] = 24;
  std::string top_down = bottom_up;
  top_down[17] = 0x20;
  bottom_up += std::string("\x01\x02\x03\x04\x05\x06", 6);  // bottom pixel, then top
  top_down += std::string("\x04\x05\x06\x01\x02\x03", 6);   // top pixel, then bottom
  BufferHold a = Decode(bottom_up), b = Decode(top_down);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(MaxDifference16(*a, *b), 0);
  uint8_t bgr[3];
  a->GetRowRGB24(0, 0, 1, bgr);
  EXPECT_EQ(bgr[0], 4);
  // The written pixel aspect.
  const uint8_t px[4] = {1, 2, 3, 4};
  const std::string file = EncodeTarga(px, 1, 1, false, false, 0.9f);
  const size_t area = file.size() - 26 - 495;
  EXPECT_EQ(uint8_t(file[area + 474]) | uint8_t(file[area + 475]) << 8, 900);
  EXPECT_EQ(uint8_t(file[area + 476]) | uint8_t(file[area + 477]) << 8, 1000);
  EXPECT_EQ(file.substr(area + 426, 9), std::string("Moltrave\0", 9));
}

TEST(Targa, RefusedAndDamagedFiles) {
  const uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::string good = EncodeTarga(px, 2, 1, true, true, 1.0f);
  ASSERT_TRUE(Decode(good));
  struct Case {
    int offset;
    char value;
  } refusals[] = {{2, 1}, {1, 1}, {16, 16}, {17, 0x10}};
  for (const Case& c : refusals) {
    std::string bad = good;
    bad[c.offset] = c.value;
    EXPECT_FALSE(Decode(bad)) << c.offset;
  }
  // Truncations everywhere, an extension area offset past the end, and a run-length packet
  // that claims more pixels than remain (cut at the image's end, nothing written past it).
  for (size_t n = 0; n < good.size(); ++n) Decode(good.substr(0, n));
  std::string far = good;
  far[far.size() - 26] = char(0xFF);
  far[far.size() - 25] = char(0xFF);
  EXPECT_FALSE(Decode(far));
  std::string header(18, '\0');
  header[2] = 10;
  header[12] = 2;
  header[14] = 2;
  header[16] = 24;
  EXPECT_TRUE(Decode(header + std::string("\xFF\x01\x02\x03", 4)));  // 128-pixel run, 4 needed
  EXPECT_FALSE(Decode(header + std::string("\x05\x01\x02\x03", 4)));  // raw packet short of data
}

}  // namespace
}  // namespace molt
