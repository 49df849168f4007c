// TIFF: round trips of every depth with and without alpha and compression, both byte orders,
// the EXIF keys, the layouts that are refused, damaged files and independent tools.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "imaging/test_support/temp_folder.h"
#include "mediaio/test_support/test_images.h"
#include "mediaio/tiff/tiff_format.h"

namespace molt {
namespace {

// Ownership of the returned buffer passes to BufferHold, so a refused file makes the hold test
// false.
BufferHold Read(const std::string& path, int32_t want_alpha, int32_t depth) {
  return BufferHold(ReadTIFFImage(path.c_str(), FrameReadParams{want_alpha, depth, 0}));
}

// Writes a TIFF with libtiff directly: `mode` "w" (native order) or "wb" (big-endian).
void WriteRaw(const std::string& path, const char* mode, int w, int h, int samples, int bits,
              int planar, int format, const void* data) {
  // In libtiff's mode strings, "w" writes host byte order, "wl" little-endian and "wb" big-endian.
  TIFF* tif = TIFFOpen(path.c_str(), mode);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar);
  // Three or more samples are tagged RGB; one sample is tagged grey with black at zero.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  if (samples == 4) {
    // The fourth sample is declared unassociated alpha, which the reader's 8-bit scanline branch
    // keeps from being premultiplied.
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // Bytes in one contiguous row; for example, 5 pixels of 3 samples at 16 bits give 30 bytes.
  const size_t line = size_t(w) * samples * bits / 8;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (planar == PLANARCONFIG_CONTIG) {
    for (int y = 0; y < h; ++y) TIFFWriteScanline(tif, const_cast<uint8_t*>(bytes + line * y), y, 0);
  } else {
    // With separate planes the data lies plane after plane. For a 4 x 4, 16-bit image, plane is 8
    // bytes, so sample 1 of row 2 starts at 8 x (1 x 4 + 2) = 48.
    const size_t plane = size_t(w) * bits / 8;
    for (int s = 0; s < samples; ++s)
      for (int y = 0; y < h; ++y)
        TIFFWriteScanline(tif, const_cast<uint8_t*>(bytes + plane * (s * h + y)), y, s);
  }
  // Closing writes the directory, so the file is complete only after this call.
  TIFFClose(tif);
}

TEST(Tiff, RoundTripsEveryDepthAlphaAndCompression) {
  TempFolder folder;
  struct Case {
    int32_t depth;
    bool alpha, compress;
    int tolerance;
    int32_t is16;
    int32_t float_kind;
  } cases[] = {
      {0, false, false, 0, 0, 0}, {0, true, true, 0, 0, 0},  {1, false, true, 0, 1, 0},
      {1, true, false, 0, 1, 0},  {2, false, false, 40, 0, 2}, {3, true, true, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " alpha " << c.alpha);
    BufferHold source = PatternImage(29, 7, c.depth, c.alpha);
    const std::string path = folder.File("rt.tif");
    ASSERT_TRUE(WriteTIFFImage(path.c_str(), *source, c.alpha, c.compress));
    BufferHold back = Read(path, c.alpha, -1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Is16Bit(), c.is16);
    EXPECT_EQ(back->FloatKind(), c.float_kind);
    EXPECT_LE(MaxDifference16(*source, *back), c.tolerance);
    // The reader reports 1 only when alpha was asked for and the file has four samples; otherwise
    // it reports 0, because nothing asked for alpha.
    EXPECT_EQ(back->AlphaMode(), c.alpha ? 1 : 0);
    if (c.alpha) EXPECT_TRUE(SameAlpha(*source, *back));
  }
}

TEST(Tiff, BothByteOrdersReadAlike) {
  TempFolder folder;
  std::vector<uint16_t> px(5 * 3 * 3);
  // The 45 values reach at most 44 x 1111 = 48884, so no value wraps and each is distinct.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>(i * 1111);
  WriteRaw(folder.File("le.tif"), "wl", 5, 3, 3, 16, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT, px.data());
  std::vector<uint16_t> swapped = px;  // libtiff swaps the rows it is given in place
  WriteRaw(folder.File("be.tif"), "wb", 5, 3, 3, 16, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT, swapped.data());
  BufferHold le = Read(folder.File("le.tif"), 0, -1);
  BufferHold be = Read(folder.File("be.tif"), 0, -1);
  ASSERT_TRUE(le && be);
  EXPECT_EQ(MaxDifference16(*le, *be), 0);
  uint16_t rgba[4];
  // Reads the pixel at column 1 of row 2, whose red sample is px[(2 x 5 + 1) x 3] = px[33].
  be->GetRowRGBA64(1, 2, 1, rgba);
  EXPECT_EQ(rgba[0], px[(2 * 5 + 1) * 3]);
}

TEST(Tiff, LayoutsAndDamage) {
  TempFolder folder;
  std::vector<uint16_t> grey16(4 * 4, 5000);
  WriteRaw(folder.File("g16.tif"), "w", 4, 4, 1, 16, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT, grey16.data());
  // 16-bit grey is refused, because the reader accepts a single sample only at 8 bits.
  EXPECT_FALSE(Read(folder.File("g16.tif"), 0, -1));
  std::vector<uint8_t> grey8(4 * 4, 77);
  WriteRaw(folder.File("g8.tif"), "w", 4, 4, 1, 8, PLANARCONFIG_CONTIG, SAMPLEFORMAT_UINT, grey8.data());
  BufferHold g8 = Read(folder.File("g8.tif"), 0, -1);
  ASSERT_TRUE(g8);
  uint8_t bgr[3];
  g8->GetRowRGB24(0, 0, 1, bgr);
  // 8-bit grey goes through libtiff's RGBA reading, so every colour sample carries the grey value;
  // index 2 is red in blue-first order.
  EXPECT_EQ(bgr[2], 77);
  std::vector<uint16_t> planar(4 * 4 * 3, 100);
  WriteRaw(folder.File("planar.tif"), "w", 4, 4, 3, 16, PLANARCONFIG_SEPARATE, SAMPLEFORMAT_UINT, planar.data());
  // Separate planes are refused by the scanline branch, which takes only contiguous samples.
  EXPECT_FALSE(Read(folder.File("planar.tif"), 0, -1));
  // Float alpha outside 0..1 is clamped.
  const float rgba[8] = {0.5f, 0.5f, 0.5f, 1.5f, 0.1f, 0.2f, 0.3f, -0.2f};
  // The alphas are 1.5 and -0.2, which scale to 382.5 and -51 and are clamped to 255 and 0.
  WriteRaw(folder.File("fa.tif"), "w", 2, 1, 4, 32, PLANARCONFIG_CONTIG, SAMPLEFORMAT_IEEEFP, rgba);
  BufferHold fa = Read(folder.File("fa.tif"), 1, -1);
  ASSERT_TRUE(fa);
  uint8_t a[2];
  fa->GetAlphaRow(0, 0, 2, a);
  EXPECT_EQ(a[0], 255);
  EXPECT_EQ(a[1], 0);
  // Truncated and foreign files.
  ASSERT_TRUE(WriteTIFFImage(folder.File("whole.tif").c_str(), *PatternImage(64, 64, 1, false), false, false));
  const std::string bytes = FileBytes(folder.File("whole.tif"));
  for (size_t keep : {size_t{4}, size_t{100}, bytes.size() / 2}) {
    EXPECT_FALSE(Read(folder.Write("cut.tif", bytes.substr(0, keep)), 0, -1)) << keep;
  }
  // A valid byte-order mark followed by bytes that form no directory.
  EXPECT_FALSE(Read(folder.Write("x.tif", "II*\0garbage"), 0, -1));
}

TEST(Tiff, CameraMetadataTravelsAsExifTags) {
  TempFolder folder;
  BufferHold image = PatternImage(100, 50, 0, false);
  image->SetMeta("exif_make", "Maker");
  image->SetMeta("exif_model", "Model 7");
  image->SetMeta("exposure", "0.02");
  image->SetMeta("fnumber", "2.8");
  image->SetMeta("focal", "35");
  image->SetMeta("focus", "2500");
  image->SetMeta("iso", "800");
  image->SetMeta("exif_focal_length_in_35mm", "50");
  image->SetMeta("exif_focal_plane_x_resolution", "1000");
  image->SetMeta("exif_focal_plane_resolution_unit", "3");
  image->SetMeta("shootDate", "2021-07-04");
  image->SetMeta("shootTime", "09:05:03");
  image->SetMeta("exif_user_comment", "a comment");
  image->SetMeta("exif_lens_model", "Lens 35");
  const std::string path = folder.File("exif.tif");
  // Written compressed, so the tags must survive LZW as well.
  ASSERT_TRUE(WriteTIFFImage(path.c_str(), *image, false, true));
  BufferHold back = Read(path, 0, -1);
  ASSERT_TRUE(back);
  const char* expected[][2] = {
      {"exif_make", "Maker"},      {"exif_model", "Model 7"},  {"exposure", "0.02"},
      {"fnumber", "2.8"},          {"focal", "35"},            {"focus", "2500"},
      {"iso", "800"},              {"exif_focal_length_in_35mm", "50"},
      {"plateWidth", "1"},         {"shootDate", "2021-07-04"}, {"shootTime", "09:05:03"},
      {"exif_date_time_original", "2021:07:04 09:05:03"},
      {"exif_user_comment", "a comment"}, {"exif_lens_model", "Lens 35"},
      {"exif_software", "Moltrave 2304"},
  };
  for (const auto& e : expected) EXPECT_STREQ(back->MetaValue(e[0]), e[1]) << e[0];
  // Without a time of shooting there is no DateTimeOriginal.
  BufferHold plain = PatternImage(8, 8, 0, false);
  plain->SetMeta("shootDate", "2021-07-04");
  ASSERT_TRUE(WriteTIFFImage(path.c_str(), *plain, false, false));
  // The writer needs both shootDate and shootTime before it writes DateTimeOriginal.
  EXPECT_EQ(Read(path, 0, -1)->HasMeta("exif_date_time_original"), 0);
}

TEST(Tiff, ResolutionUnitMatchesTheValuesWritten) {
  TempFolder folder;
  // Resolutions read in pixels an inch keep that unit, so the plate width reads back alike.
  BufferHold image = PatternImage(254, 10, 0, false);
  image->SetMeta("exif_focal_plane_x_resolution", "100");
  image->SetMeta("exif_focal_plane_resolution_unit", "2");
  const std::string path = folder.File("unit.tif");
  ASSERT_TRUE(WriteTIFFImage(path.c_str(), *image, false, false));
  BufferHold back = Read(path, 0, -1);
  EXPECT_STREQ(back->MetaValue("plateWidth"), "64.516");  // 25.4 x 254 / 100
}

TEST(Tiff, WriterSettingsAndToolsAgree) {
  TempFolder folder;
  TIFFMovieOutput writer;
  OutputSpec spec;
  spec.path.AssignText(folder.File("seq0001.tif").c_str());
  spec.width = 6;
  spec.height = 4;
  spec.settings.AssignText("none");
  ASSERT_TRUE(writer.Open(spec));
  // The setting "none" leaves the compression flag at 0.
  EXPECT_EQ(writer.Flag(), 0);
  std::vector<uint8_t> frame(6 * 4 * 4, 200);
  ASSERT_TRUE(writer.WriteRGBA32(frame.data()));
  ASSERT_TRUE(Read(folder.File("seq0001.tif"), 0, -1));
  // The folder "none" does not exist, so writing inside it must fail.
  EXPECT_FALSE(WriteTIFFImage(folder.File("none/x.tif").c_str(), *PatternImage(4, 4, 0, false), false, false));
  // The check with an outside tool runs only where ImageMagick's identify is installed.
  if (!ToolInstalled("identify")) GTEST_SKIP() << "identify is not installed";
  const std::string path = folder.File("tool.tif");
  ASSERT_TRUE(WriteTIFFImage(path.c_str(), *PatternImage(21, 9, 1, true), true, true));
  const std::string info = CommandOutput("identify -format '%w %h %[channels] %z' '" + path + "'");
  EXPECT_EQ(info.substr(0, 5), "21 9 ") << info;
  EXPECT_NE(info.find("rgba"), std::string::npos) << info;
  // The depth-1 pattern is written with 16-bit samples, so identify reports a depth of 16.
  EXPECT_NE(info.find("16"), std::string::npos) << info;
}

}  // namespace
}  // namespace molt
