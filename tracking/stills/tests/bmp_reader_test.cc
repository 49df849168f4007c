// The bitmap reader: padded rows, bottom-up order, alpha, and refused or cut files.
#include "tracking/stills/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace molt {
namespace {

void Put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = char(v >> (8 * i));
}

// A bitmap of w x h pixels whose pixel (x, y) (y from the top) is (b, g, r) = (x, y, 7), alpha
// x + y.
std::string Bitmap(int32_t w, int32_t h, int bits) {
  const size_t row = (size_t(w) * bits / 8 + 3) & ~size_t{3};
  std::string s(54 + row * std::abs(h), '\0');
  s[0] = 'B';
  s[1] = 'M';
  Put32(&s, 2, uint32_t(s.size()));
  Put32(&s, 10, 54);
  Put32(&s, 14, 40);
  Put32(&s, 18, uint32_t(w));
  Put32(&s, 22, uint32_t(h));
  s[26] = 1;
  s[28] = char(bits);
  for (int32_t fy = 0; fy < std::abs(h); ++fy) {
    const int32_t y = h - 1 - fy;  // bottom-up
    for (int32_t x = 0; x < w; ++x) {
      char* p = &s[54 + fy * row + x * (bits / 8)];
      p[0] = char(x);
      p[1] = char(y);
      p[2] = 7;
      if (bits == 32) p[3] = char(x + y);
    }
  }
  return s;
}

class BmpReaderTest : public ::testing::Test {
 protected:
  BmpReaderTest() {
    char pattern[] = "/tmp/molt_bmp_XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~BmpReaderTest() override { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& bytes) {
    const std::string path = folder_ + "/f.bmp";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string folder_;
};

TEST_F(BmpReaderTest, PaddedRowsBottomUpAndAlpha) {
  const FrameReadParams eight{0, 0, 0};
  ImgBuffer* img = ReadBMPFile(Write(Bitmap(3, 2, 24)).c_str(), eight);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Wid(), 3);
  EXPECT_EQ(img->Hei(), 2);
  uint8_t px[9];
  img->GetRowRGB24(0, 1, 3, px);
  EXPECT_EQ(px[6], 2);  // blue of pixel x = 2
  EXPECT_EQ(px[7], 1);  // green: its row from the top
  EXPECT_EQ(px[8], 7);
  EXPECT_EQ(img->AlphaMode(), -1);
  img->Release();

  const FrameReadParams with_alpha{1, 0, 0};
  img = ReadBMPFile(Write(Bitmap(5, 4, 32)).c_str(), with_alpha);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->AlphaMode(), 1);
  uint8_t a[5];
  img->GetAlphaRow(0, 3, 5, a);
  EXPECT_EQ(a[4], 7);
  img->Release();
  img = ReadBMPFile(Write(Bitmap(5, 4, 32)).c_str(), eight);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->AlphaMode(), 0);
  img->GetRowRGB24(0, 2, 1, px);
  EXPECT_EQ(px[1], 2);
  img->Release();
}

TEST_F(BmpReaderTest, RefusedAndCutFiles) {
  const FrameReadParams p{0, 0, 0};
  std::string compressed = Bitmap(4, 4, 24);
  compressed[30] = 1;
  std::string palette = Bitmap(4, 4, 24);
  palette[28] = 8;
  std::string huge = Bitmap(4, 4, 24);
  Put32(&huge, 18, 0x7FFFFFFF);
  std::string past = Bitmap(4, 4, 24);
  Put32(&past, 10, 1000000);
  const std::string cases[] = {Bitmap(4, -10, 24), compressed, palette, huge, past,
                               Bitmap(4, 4, 24).substr(0, 40), "XM" + Bitmap(4, 4, 24).substr(2)};
  for (const std::string& bytes : cases) {
    std::string why;
    EXPECT_EQ(ReadBMPFile(Write(bytes).c_str(), p, &why), nullptr);
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(ReadBMPFile((folder_ + "/none.bmp").c_str(), p), nullptr);
  // Cut inside the pixel data: the rows read are there, the rest as the buffer was made.
  ImgBuffer* img = ReadBMPFile(Write(Bitmap(4, 4, 24).substr(0, 54 + 12 * 2 + 5)).c_str(), p);
  ASSERT_NE(img, nullptr);
  uint8_t px[3];
  img->GetRowRGB24(0, 3, 1, px);
  EXPECT_EQ(px[1], 3);
  img->Release();
}

}  // namespace
}  // namespace molt
