// JPEG: round trips, grey files, damaged files, the quality texts, and the EXIF block in both
// byte orders, with its damaged forms.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <string>
#include <vector>

#include "imaging/test_support/temp_folder.h"
#include "mediaio/jpeg/jpeg_format.h"
#include "mediaio/output/writer_defaults.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

// An EXIF block ("Exif\0\0" and a TIFF structure) with IFD0 {Make, ExifIFD} and an EXIF
// directory {ExposureTime, SubjectDistance, FocalPlaneXResolution, unit, DateTimeOriginal}.
class ExifBuilder {
 public:
  // big selects big-endian "MM" order for every multi-byte value, otherwise little-endian "II".
  explicit ExifBuilder(bool big) : big_(big) {}
  // All offsets count from the TIFF header, which starts after the six-byte "Exif\0\0" prefix that
  // is added only at the end; unit and x_res set the resolution unit and the focal-plane X
  // resolution.
  std::string Build(uint16_t unit, uint32_t x_res) {
    std::string t = big_ ? "MM" : "II";
    // 42 marks a TIFF header, and 8 is the offset of IFD0, directly after the 8-byte header.
    Put16(t, 42);
    Put32(t, 8);
    // IFD0 at 8: two entries, then the next-IFD offset; Make text at 38.
    Put16(t, 2);
    // Each entry is 12 bytes: tag, type, count, then a value or offset. The 2-byte count, two
    // entries and the 4-byte next offset give 8 + 2 + 24 + 4 = 38, where the six-byte text starts.
    Entry(t, 271, 2, 6, 38);
    Entry(t, 34665, 4, 1, 44);
    Put32(t, 0);
    t += std::string("Canon", 6);  // 38..43
    // EXIF IFD at 44: five entries (2 + 60 + 4 = 66 bytes), values from 110.
    Put16(t, 5);
    // The three 8-byte rationals follow at 110, 118 and 126, and the 20-byte text at 134.
    Entry(t, 33434, 5, 1, 110);
    Entry(t, 37382, 5, 1, 118);
    Entry(t, 41486, 5, 1, 126);
    // The value is shifted for big-endian because Entry takes the short from the high half in that
    // order, so both orders end with unit in the field's first two bytes.
    Entry(t, 41488, 3, 1, uint32_t(unit) << (big_ ? 16 : 0));
    Entry(t, 36867, 2, 20, 134);
    // A zero next offset ends the directory chain.
    Put32(t, 0);
    Rational(t, 1, 50);
    Rational(t, 5, 2);
    Rational(t, x_res, 1);
    // 20 bytes: 19 characters and the closing NUL that the ASCII type needs.
    t += std::string("2021:07:04 13:05:09", 20);
    return std::string("Exif\0\0", 6) + t;
  }

 private:
  void Put16(std::string& s, uint16_t v) {
    if (big_) { s += char(v >> 8); s += char(v); } else { s += char(v); s += char(v >> 8); }
  }
  void Put32(std::string& s, uint32_t v) {
    if (big_) { Put16(s, v >> 16); Put16(s, v & 0xFFFF); } else { Put16(s, v & 0xFFFF); Put16(s, v >> 16); }
  }
  void Entry(std::string& s, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(s, tag);
    Put16(s, type);
    Put32(s, count);
    if (type == 3 && count == 1) {
      // A short value sits in the first two bytes of the field.
      std::string v;
      Put16(v, static_cast<uint16_t>(big_ ? value >> 16 : value));
      s += v + std::string(2, '\0');
    } else {
      Put32(s, value);
    }
  }
  // Numerator, then denominator, each a 32-bit word in the block's order.
  void Rational(std::string& s, uint32_t num, uint32_t den) { Put32(s, num); Put32(s, den); }
  bool big_;
};

// 1/50 gives 0.02 and 5/2 gives 2.5 in either order.
TEST(Exif, BothByteOrdersGiveTheSameFacts) {
  for (bool big : {false, true}) {
    const std::string block = ExifBuilder(big).Build(2, 2000);
    ExifInfo info;
    ASSERT_EQ(ParseExif(reinterpret_cast<const uint8_t*>(block.data()), block.size(), &info), kExifOk) << big;
    EXPECT_EQ(info.make, "Canon");
    EXPECT_DOUBLE_EQ(info.exposureTime, 0.02);
    EXPECT_DOUBLE_EQ(info.subjectDistance, 2.5);
    EXPECT_EQ(info.focalPlaneResolutionUnit, 2);
    EXPECT_EQ(info.dateTimeOriginal, "2021:07:04 13:05:09");
  }
}

TEST(Exif, MetadataKeysFromTheFacts) {
  // 4000 pixels wide so that plateWidth has a width to derive from.
  BufferHold image(NewImgBufferOfDepth(4000, 1, 0, 0));
  ExifInfo info;
  const std::string block = ExifBuilder(false).Build(2, 2000);
  ParseExif(reinterpret_cast<const uint8_t*>(block.data()), block.size(), &info);
  SetExifMeta(info, image.get());
  // 2.5 m times 1000 is 2500 mm, and 4000 * 25.4 / 2000 = 50.8.
  EXPECT_STREQ(image->MetaValue("focus"), "2500");
  EXPECT_STREQ(image->MetaValue("plateWidth"), "50.8");
  EXPECT_STREQ(image->MetaValue("shootDate"), "2021-07-04");
  EXPECT_STREQ(image->MetaValue("shootTime"), "13:05:09");
  EXPECT_STREQ(image->MetaValue("exif_make"), "Canon");
  BufferHold cm(NewImgBufferOfDepth(4000, 1, 0, 0));
  ExifInfo info_cm;
  const std::string block_cm = ExifBuilder(true).Build(3, 800);
  ParseExif(reinterpret_cast<const uint8_t*>(block_cm.data()), block_cm.size(), &info_cm);
  SetExifMeta(info_cm, cm.get());
  // Unit 3 uses 10 mm per unit: 4000 * 10 / 800 = 50.
  EXPECT_STREQ(cm->MetaValue("plateWidth"), "50");
}

TEST(Exif, DamagedBlocksKeepWhatWasReadAndNeverReadPastTheBlock) {
  const std::string block = ExifBuilder(false).Build(2, 2000);
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
  ExifInfo info;
  // No bytes, or a block without the EXIF prefix, is reported as no block rather than as damage.
  EXPECT_EQ(ParseExif(nullptr, 0, &info), kExifNoBlock);
  EXPECT_EQ(ParseExif(reinterpret_cast<const uint8_t*>("http://ns.adobe.com/xap/1.0/"), 28, &info), kExifNoBlock);
  // 12 bytes hold the prefix and only six of the eight header bytes.
  EXPECT_EQ(ParseExif(bytes, 12, &info), kExifCorrupt);
  std::string order = block;
  // Byte 6 is the first byte of the byte-order mark, so an unknown mark gets its own result.
  order[6] = 'X';
  EXPECT_EQ(ParseExif(reinterpret_cast<const uint8_t*>(order.data()), order.size(), &info), kExifByteOrder);
  // Every truncation: a result, no read beyond the given length (the sanitizer run checks).
  for (size_t n = 0; n < block.size(); ++n) {
    // Copied into a vector of exactly n bytes, so any read past the end leaves the allocation.
    std::vector<uint8_t> cut(bytes, bytes + n);
    ExifInfo partial;
    ParseExif(cut.data(), static_cast<uint32_t>(n), &partial);
  }
  // A huge entry count.
  std::string many = block;
  // Offset 6 + 8 is IFD0's entry count; 0xFFFF entries need far more bytes than the block holds.
  many[6 + 8] = char(0xFF);
  many[6 + 9] = char(0xFF);
  EXPECT_EQ(ParseExif(reinterpret_cast<const uint8_t*>(many.data()), many.size(), &info), kExifCorrupt);
}

// Writes a JPEG with libjpeg directly: grey or RGB, with an optional APP1 marker.
void WriteRawJpeg(const std::string& path, int w, int h, int components, const std::string& app1) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  // libjpeg accepts markers only after jpeg_start_compress and before the first scanline, so the
  // APP1 block is written here.
  if (!app1.empty()) {
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()), app1.size());
  }
  // Every sample is 90, so a decoded pixel should be near 90 in every channel.
  std::vector<uint8_t> row(size_t(w) * components, 90);
  for (int y = 0; y < h; ++y) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

TEST(Jpeg, RoundTripGreyFilesExifAndDamage) {
  TempFolder folder;
  BufferHold smooth(NewImgBufferOfDepth(64, 32, 1, 1));
  std::vector<uint16_t> row(64 * 4);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 4; ++c) row[4 * x + c] = uint16_t(x * 500 + y * 600 + c * 5000);
    smooth->SetRowRGBA64(0, y, 64, row.data());
  }
  const std::string path = folder.File("rt.jpg");
  // Quality 98 keeps the loss within the bound checked below.
  ASSERT_TRUE(WriteJPEGImage(path.c_str(), *smooth, 98));
  BufferHold back(ReadJPEGImage(path.c_str(), FrameReadParams{0, -1, 0}));
  ASSERT_TRUE(back);
  // The JPEG reader gives back an 8-bit image.
  EXPECT_EQ(back->Is16Bit(), 0);
  // 12 * 257 is 12 steps of 8-bit, since 257 maps 0..255 onto 0..65535.
  EXPECT_LE(MaxDifference16(*smooth, *back), 12 * 257);
  // Grey files read as colour; the EXIF block's facts come along.
  WriteRawJpeg(folder.File("grey.jpg"), 8, 8, 1, ExifBuilder(true).Build(3, 800));
  BufferHold grey(ReadJPEGImage(folder.File("grey.jpg").c_str(), FrameReadParams{0, 0, 0}));
  ASSERT_TRUE(grey);
  uint8_t bgr[3];
  grey->GetRowRGB24(3, 3, 1, bgr);
  EXPECT_NEAR(bgr[0], 90, 2);
  // A grey file expands to equal channels, so the first and third match.
  EXPECT_EQ(bgr[0], bgr[2]);
  EXPECT_STREQ(grey->MetaValue("focus"), "2500");
  // An XMP block alone gives no EXIF keys.
  WriteRawJpeg(folder.File("xmp.jpg"), 8, 8, 3, "http://ns.adobe.com/xap/1.0/\0<x/>");
  BufferHold xmp(ReadJPEGImage(folder.File("xmp.jpg").c_str(), FrameReadParams{0, 0, 0}));
  ASSERT_TRUE(xmp);
  EXPECT_EQ(xmp->MetaCount(), 0);
  // Truncated files and foreign bytes give no image (and the process goes on).
  const std::string bytes = FileBytes(path);
  // 2 bytes leave only the start marker; size - 2 drops the end marker.
  for (size_t keep : {size_t{2}, size_t{200}, bytes.size() / 2, bytes.size() - 2}) {
    EXPECT_FALSE(BufferHold(ReadJPEGImage(folder.Write("cut.jpg", bytes.substr(0, keep)).c_str(),
                                          FrameReadParams{0, 0, 0})))
        << keep;
  }
  // These bytes hold no JPEG marker at all.
  EXPECT_FALSE(BufferHold(ReadJPEGImage(folder.Write("x.jpg", "garbage").c_str(), FrameReadParams{0, 0, 0})));
}

TEST(Jpeg, QualityTextsAndTheSequenceWriter) {
  // Clears stored writer defaults so the fallback cases below see 85, whatever earlier tests
  // stored.
  ResetWriterDefaults();
  JPEGMovieOutput w;
  struct Case {
    const char* text;
    int quality;
  } cases[] = {{"jpg: 40", 40}, {"jpg:40", 40}, {"none", 100}, {"jpeg: 40", 85}, {"", 85}};
  for (const Case& c : cases) {
    w.ParseSettings(c.text);
    EXPECT_EQ(w.Quality(), c.quality) << c.text;
  }
  StringBuf text;
  w.SetQuality(60, &text);
  EXPECT_STREQ(text.Text(), "jpg: 60");
  // SetQuality stored 60 as the default, so a new writer starts at 60.
  EXPECT_EQ(JPEGMovieOutput().Quality(), 60);
  // Cleared again so the stored 60 does not reach later tests.
  ResetWriterDefaults();
  OutputSpec spec;
  spec.wantAlpha = 1;
  EXPECT_FALSE(w.CanWrite(spec));
  EXPECT_FALSE(w.CanWriteAlpha(spec));
  TempFolder folder;
  spec.wantAlpha = 0;
  // The given path ends in .png and frame 0009; the test expects the file to be written as .jpg
  // and the next path to name frame 0010.
  spec.path.AssignText(folder.File("frame0009.png").c_str());
  spec.width = 8;
  spec.height = 8;
  ASSERT_TRUE(w.Open(spec));
  std::vector<uint8_t> frame(8 * 8 * 4, 50);
  ASSERT_TRUE(w.WriteRGBA32(frame.data()));
  EXPECT_TRUE(BufferHold(ReadJPEGImage(folder.File("frame0009.jpg").c_str(), FrameReadParams{0, 0, 0})));
  EXPECT_STREQ(w.Path(), folder.File("frame0010.png").c_str());
}

}  // namespace
}  // namespace molt
