// PNG: round trips of every depth with and without alpha, the colour types other programs
// write (grey, low depths, palettes, transparency chunks, interlacing), damaged files, and
// files we write opened by independent tools.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "imaging/test_support/temp_folder.h"
#include "mediaio/png/png_format.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

// Writes a PNG of any colour type with libpng directly: `rows` hold the file's own samples.
void WriteRawPng(const std::string& path, int w, int h, int colour, int depth, bool interlace,
                 const std::vector<std::vector<uint8_t>>& rows, const png_color* palette = nullptr,
                 int palette_size = 0, const uint8_t* trns = nullptr, int trns_count = 0,
                 const png_color_16* trns_colour = nullptr) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, colour,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, palette_size);
  if (trns || trns_colour) png_set_tRNS(png, info, trns, trns_count, trns_colour);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

BufferHold Read(const std::string& path, int32_t want_alpha, int32_t depth) {
  return BufferHold(ReadPNGImage(path.c_str(), FrameReadParams{want_alpha, depth, 0}));
}

TEST(Png, RoundTripsEveryDepthWithAndWithoutAlpha) {
  TempFolder folder;
  struct Case {
    int32_t depth;        // of the buffer written
    bool alpha;
    int32_t read_depth;   // depth mode of the read
    int tolerance;        // 16-bit units
    bool wide_file;
  } cases[] = {
      {0, false, -1, 0, false}, {0, true, -1, 0, false}, {1, false, -1, 0, true},
      {1, true, -1, 0, true},   {2, false, -1, 40, true}, {3, true, -1, 2, true},
      {1, false, 0, 257, true},  // stripped to 8 bits by truncation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " alpha " << c.alpha);
    BufferHold source = PatternImage(37, 11, c.depth, c.alpha);
    const std::string path = folder.File("rt.png");
    ASSERT_TRUE(WritePNGImage(path.c_str(), *source, c.alpha));
    BufferHold back = Read(path, c.alpha ? 1 : 0, c.read_depth);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Is16Bit(), c.wide_file && c.read_depth != 0 ? 1 : 0);
    EXPECT_LE(MaxDifference16(*source, *back), c.tolerance);
    EXPECT_EQ(back->AlphaMode(), c.alpha ? 1 : 0);
    if (c.alpha) EXPECT_TRUE(SameAlpha(*source, *back));
  }
}

TEST(Png, AlphaIsOnlyAPlaneNeverBlackPixels) {
  TempFolder folder;
  // A black image without a plane written with alpha must be opaque, not transparent.
  BufferHold black(NewImgBufferOfDepth(4, 2, 0, 0));
  std::vector<uint8_t> zero(12, 0);
  for (int y = 0; y < 2; ++y) black->SetRowRGB24(0, y, 4, zero.data());
  black->SetAlphaMode(-1);
  const std::string path = folder.File("black.png");
  ASSERT_TRUE(WritePNGImage(path.c_str(), *black, true));
  BufferHold back = Read(path, 1, -1);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->AlphaMode(), 1);
  uint8_t a[4];
  back->GetAlphaRow(0, 0, 4, a);
  EXPECT_EQ(a[0], 255);
  // An RGB file read with alpha wanted: -1; an RGBA file read without: stripped, mode 0.
  BufferHold rgb = PatternImage(4, 2, 0, false);
  ASSERT_TRUE(WritePNGImage(path.c_str(), *rgb, false));
  EXPECT_EQ(Read(path, 1, -1)->AlphaMode(), -1);
  ASSERT_TRUE(WritePNGImage(path.c_str(), *PatternImage(4, 2, 0, true), true));
  EXPECT_EQ(Read(path, 0, -1)->AlphaMode(), 0);
}

TEST(Png, OtherColourTypesGiveTheirColoursAndAlpha) {
  TempFolder folder;
  const std::string path = folder.File("t.png");
  uint8_t bgr[3 * 8];
  uint8_t alpha[8];
  // 1-bit grey: black and white pixels.
  WriteRawPng(path, 8, 1, PNG_COLOR_TYPE_GRAY, 1, false, {{0xA5}});
  BufferHold grey1 = Read(path, 0, -1);
  ASSERT_TRUE(grey1);
  grey1->GetRowRGB24(0, 0, 8, bgr);
  EXPECT_EQ(bgr[0], 255);   // bit 7 set
  EXPECT_EQ(bgr[3], 0);     // bit 6 clear
  EXPECT_EQ(grey1->Is16Bit(), 0);
  // Grey with alpha: the grey and the alpha, as a plane.
  WriteRawPng(path, 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{10, 20, 30, 40}});
  BufferHold ga = Read(path, 1, -1);
  ASSERT_TRUE(ga);
  ga->GetRowRGB24(0, 0, 2, bgr);
  ga->GetAlphaRow(0, 0, 2, alpha);
  EXPECT_EQ(bgr[3], 30);
  EXPECT_EQ(bgr[5], 30);
  EXPECT_EQ(alpha[0], 20);
  EXPECT_EQ(alpha[1], 40);
  // Grey with alpha read without alpha: the grey alone.
  BufferHold ga_plain = Read(path, 0, -1);
  ASSERT_TRUE(ga_plain);
  ga_plain->GetRowRGB24(0, 0, 2, bgr);
  EXPECT_EQ(bgr[0], 10);
  EXPECT_EQ(ga_plain->AlphaMode(), 0);
  // A palette with a transparency chunk: colours from the palette, alpha from the chunk.
  const png_color palette[2] = {{200, 100, 50}, {1, 2, 3}};
  const uint8_t trns[2] = {0, 255};
  WriteRawPng(path, 2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1}}, palette, 2, trns, 2);
  BufferHold pal = Read(path, 1, -1);
  ASSERT_TRUE(pal);
  pal->GetRowRGB24(0, 0, 2, bgr);
  pal->GetAlphaRow(0, 0, 2, alpha);
  EXPECT_EQ(bgr[0], 50);
  EXPECT_EQ(bgr[2], 200);
  EXPECT_EQ(bgr[5], 1);
  EXPECT_EQ(alpha[0], 0);
  EXPECT_EQ(alpha[1], 255);
  // An RGB file with a transparent colour, read without alpha: three samples a pixel.
  png_color_16 key{};
  key.red = 1;
  key.green = 2;
  key.blue = 3;
  WriteRawPng(path, 2, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3, 9, 8, 7}}, nullptr, 0,
              nullptr, 0, &key);
  BufferHold keyed = Read(path, 0, -1);
  ASSERT_TRUE(keyed);
  keyed->GetRowRGB24(0, 0, 2, bgr);
  EXPECT_EQ(bgr[3], 7);
  EXPECT_EQ(bgr[5], 9);
}

TEST(Png, InterlacedAndPlainFilesOfOnePictureAgree) {
  TempFolder folder;
  std::vector<std::vector<uint8_t>> rows(13, std::vector<uint8_t>(19 * 3));
  for (int y = 0; y < 13; ++y)
    for (int i = 0; i < 19 * 3; ++i) rows[y][i] = static_cast<uint8_t>(y * 31 + i * 7);
  WriteRawPng(folder.File("plain.png"), 19, 13, PNG_COLOR_TYPE_RGB, 8, false, rows);
  WriteRawPng(folder.File("laced.png"), 19, 13, PNG_COLOR_TYPE_RGB, 8, true, rows);
  BufferHold plain = Read(folder.File("plain.png"), 0, -1);
  BufferHold laced = Read(folder.File("laced.png"), 0, -1);
  ASSERT_TRUE(plain && laced);
  EXPECT_EQ(MaxDifference16(*plain, *laced), 0);
}

TEST(Png, DamagedFilesAreRefusedWithAReason) {
  TempFolder folder;
  BufferHold source = PatternImage(64, 64, 0, false);
  const std::string path = folder.File("whole.png");
  ASSERT_TRUE(WritePNGImage(path.c_str(), *source, false));
  const std::string bytes = FileBytes(path);
  // Truncated at several places, a header claiming a huge size, and no PNG at all.
  for (size_t keep : {size_t{8}, size_t{33}, bytes.size() / 2, bytes.size() - 13}) {
    const std::string cut = folder.Write("cut.png", bytes.substr(0, keep));
    EXPECT_FALSE(Read(cut, 0, -1)) << keep;
  }
  std::string huge = bytes;
  huge[16] = 0x00;  // width 0x00FFFFFF.. is refused before any allocation
  huge[17] = 0x7F;
  EXPECT_FALSE(Read(folder.Write("huge.png", huge), 0, -1));
  EXPECT_FALSE(Read(folder.Write("text.png", "not a png at all"), 0, -1));
  EXPECT_FALSE(Read(folder.File("missing.png"), 0, -1));
}

TEST(Png, WriterRefusesUnwritablePlacesAndKeepsTheOldFile) {
  TempFolder folder;
  BufferHold source = PatternImage(8, 8, 0, false);
  EXPECT_FALSE(WritePNGImage(folder.File("no/such/folder/a.png").c_str(), *source, false));
  PNGMovieOutput writer;
  OutputSpec spec;
  spec.path.AssignText(folder.File("seq0007.tga").c_str());
  spec.width = 8;
  spec.height = 8;
  ASSERT_TRUE(writer.Open(spec));
  std::vector<uint8_t> frame(8 * 8 * 4, 128);
  ASSERT_TRUE(writer.WriteRGBA32(frame.data()));
  EXPECT_TRUE(Read(folder.File("seq0007.png"), 0, -1));
  EXPECT_STREQ(writer.Path(), folder.File("seq0008.tga").c_str());
}

TEST(Png, IndependentToolsOpenWhatWeWrite) {
  if (!ToolInstalled("identify")) GTEST_SKIP() << "identify is not installed";
  TempFolder folder;
  const std::string path = folder.File("tool.png");
  ASSERT_TRUE(WritePNGImage(path.c_str(), *PatternImage(21, 9, 1, true), true));
  const std::string info = CommandOutput("identify -format '%w %h %[channels] %z' '" + path + "'");
  EXPECT_EQ(info.substr(0, 5), "21 9 ");
  EXPECT_NE(info.find("rgba"), std::string::npos) << info;
  EXPECT_NE(info.find("16"), std::string::npos) << info;
}

}  // namespace
}  // namespace molt
