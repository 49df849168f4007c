// OpenEXR: round trips of half and float with alpha, conversions to 8 and 16 bits with the
// range adjustment, data windows, header attributes as metadata, the writer's settings and
// planes, damaged files and the library's own header tool.
#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfFloatAttribute.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>
#include <ImfTimeCodeAttribute.h>

#include <string>
#include <vector>

#include "imaging/test_support/temp_folder.h"
#include "mediaio/exr/exr_format.h"
#include "mediaio/test_support/test_images.h"

namespace molt {
namespace {

// Wraps the reader's result in BufferHold so that a failed read tests false; range defaults to 0
// unless a test passes an adjustment.
BufferHold Read(const std::string& path, int32_t want_alpha, int32_t depth, double range = 0) {
  return BufferHold(ReadEXRImage(path.c_str(), FrameReadParams{want_alpha, depth, range}));
}

// Opens the writer with the image's size and the chosen planes, then writes the one frame;
// WriteFrame runs only after Open succeeds, and false means either step failed.
bool Write(EXRMovieOutput& w, const std::string& path, const ImgBuffer& image, bool alpha,
           const char* settings = nullptr, int32_t colour = 1, int32_t depth = 0) {
  OutputSpec spec;
  spec.path.AssignText(path.c_str());
  spec.width = image.Wid();
  spec.height = image.Hei();
  spec.wantAlpha = alpha;
  spec.wantColour = colour;
  spec.wantDepth = depth;
  if (settings) spec.settings.AssignText(settings);
  return w.Open(spec) && w.WriteFrame(path.c_str(), &image);
}

// A file written with the library directly: one float "G" (and optionally "R"), a data
// window at (dx, dy), and attributes.
void WriteGreenOnly(const std::string& path, int w, int h, int dx, int dy, bool with_red) {
  // The display window reaches 3 pixels past the data window on the right and bottom; for w 5, h
  // 4, dx 7, dy 3 the data window is (7,3)-(11,6), the box the attribute test expects.
  Imf::Header header(Imath::Box2i({0, 0}, {w + dx + 3, h + dy + 3}),
                     Imath::Box2i({dx, dy}, {dx + w - 1, dy + h - 1}));
  header.channels().insert("G", Imf::Channel(Imf::FLOAT));
  if (with_red) header.channels().insert("R", Imf::Channel(Imf::FLOAT));
  header.insert("expTime", Imf::FloatAttribute(0.01f));
  header.insert("focus", Imf::FloatAttribute(2.5f));
  header.insert("capDate", Imf::StringAttribute("2021:07:04 13:05:09"));
  Imf::TimeCode tc(1, 0, 0, 2, true, true);
  header.insert("tc", Imf::TimeCodeAttribute(tc));
  std::vector<float> g(size_t(w) * h);
  // Green ramps from 0 towards 1 in file order: with 20 pixels the second is 1/20.
  for (size_t i = 0; i < g.size(); ++i) g[i] = float(i) / g.size();
  Imf::FrameBuffer fb;
  // OpenEXR finds pixel (x, y) at base + x*xStride + y*yStride in data-window coordinates, so base
  // moves back (dx + dy*w) floats to put pixel (dx, dy) on g[0]; for dx 7, dy 3, w 5 that is 22
  // floats, 88 bytes.
  char* base = reinterpret_cast<char*>(g.data()) - (dx + size_t(dy) * w) * sizeof(float);
  fb.insert("G", Imf::Slice(Imf::FLOAT, base, sizeof(float), sizeof(float) * w));
  // Red, when asked for, reads the same ramp as green.
  if (with_red) fb.insert("R", Imf::Slice(Imf::FLOAT, base, sizeof(float), sizeof(float) * w));
  Imf::OutputFile out(path.c_str(), header);
  out.setFrameBuffer(fb);
  out.writePixels(h);
}

TEST(Exr, RoundTripsHalfAndFloatWithAlphaAndConversions) {
  TempFolder folder;
  // Each case gives the source depth, whether alpha is written, the FloatKind expected back and
  // the largest difference allowed on the 16-bit scale; only the depth 3 source comes back with
  // FloatKind 2 and SourceDepth 3, and only the depth 2 case must match exactly.
  struct Case {
    int32_t depth;
    bool alpha;
    int32_t float_kind;
    int tolerance;
  } cases[] = {{0, false, 1, 40}, {1, true, 1, 40}, {2, true, 1, 0}, {3, false, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth);
    BufferHold source = PatternImage(23, 19, c.depth, c.alpha);
    EXRMovieOutput w;
    // Every case overwrites the same file name.
    const std::string path = folder.File("rt.exr");
    ASSERT_TRUE(Write(w, path, *source, c.alpha));
    // Asks for alpha exactly when it was written, with -1 as depth.
    BufferHold back = Read(path, c.alpha, -1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FloatKind(), c.float_kind);
    EXPECT_EQ(back->SourceDepth(), c.float_kind == 1 ? 2 : 3);
    EXPECT_LE(MaxDifference16(*source, *back), c.tolerance);
    EXPECT_EQ(back->AlphaMode(), c.alpha ? 1 : 0);
    if (c.alpha) EXPECT_TRUE(SameAlpha(*source, *back));
  }
}

TEST(Exr, IntegerResultsScaleByTheRangeAdjustment) {
  TempFolder folder;
  BufferHold source = PatternImage(8, 8, 2, false);
  EXRMovieOutput w;
  const std::string path = folder.File("range.exr");
  ASSERT_TRUE(Write(w, path, *source, false));
  BufferHold plain8 = Read(path, 1, 0);
  // The last three reads pass a range adjustment of 2.0 at depths 0, 1 and 2.
  BufferHold double8 = Read(path, 0, 0, 2.0);
  BufferHold double16 = Read(path, 0, 1, 2.0);
  BufferHold half2 = Read(path, 0, 2, 2.0);
  ASSERT_TRUE(plain8 && double8 && double16 && half2);
  EXPECT_EQ(plain8->AlphaMode(), -1);  // no "A" in the file
  EXPECT_EQ(plain8->AlphaPlane(), nullptr);
  uint8_t a[3], b[3];
  plain8->GetRowRGB24(1, 0, 1, a);
  double8->GetRowRGB24(1, 0, 1, b);
  // The adjusted 8-bit value is the plain one doubled and clipped at 255, within 1: 100 should
  // give 200, and 200 should give 255.
  EXPECT_NEAR(b[0], std::min(255, 2 * a[0]), 1);
  EXPECT_EQ(double16->Is16Bit(), 1);
  // The depth 2 read reports the adjustment as its white scale.
  EXPECT_FLOAT_EQ(half2->WhiteScale(), 2.0f);
}

TEST(Exr, DataWindowsMissingChannelsAndAttributes) {
  TempFolder folder;
  const std::string path = folder.File("window.exr");
  WriteGreenOnly(path, 5, 4, 7, 3, false);
  BufferHold image = Read(path, 0, -1);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Wid(), 5);
  EXPECT_EQ(image->Hei(), 4);
  // A file of float channels reads back with FloatKind 2.
  EXPECT_EQ(image->FloatKind(), 2);
  float rgb[3];
  image->GetRowFloat(1, 0, 1, rgb);
  EXPECT_FLOAT_EQ(rgb[1], 1.0f / 20);  // the window's second pixel
  EXPECT_FLOAT_EQ(rgb[0], 0.0f);       // no "R": zero
  // Each header attribute is expected under a key made of its type and name, and several also
  // under a plain key with the value reformatted, such as focus 2.5 as 2500 and the capture stamp
  // split into date and time.
  const char* expected[][2] = {
      {"float_expTime", "0.01"}, {"exposure", "0.01"},     {"float_focus", "2.5"},
      {"focus", "2500"},         {"shootDate", "2021-07-04"}, {"shootTime", "13:05:09"},
      {"timecode", "01:00:00;02"}, {"timecode_tc", "01:00:00;02dc"},
      {"box2i_dataWindow", "7,3 11,6"}, {"pixelAspect", "1"}, {"compression_compression", "compression"},
  };
  for (const auto& e : expected) EXPECT_STREQ(image->MetaValue(e[0]), e[1]) << e[0];
}

TEST(Exr, SettingsTextsAndTheDwaLevel) {
  TempFolder folder;
  struct Case {
    const char* text;
    int32_t compression;
    double level;
  } cases[] = {{"none", 0, 45}, {"exr: <zip-block>,45", 3, 45}, {"", 1, 45},
               {"exr: <DWAA32 Lossy>,100", 8, 100}, {"exr: <Nonsense>", 1, 45}};
  // An empty or unrecognised text gives compression 1, and the level stays 45 unless the text
  // gives one.
  for (const Case& c : cases) {
    EXRMovieOutput w;
    w.ParseSettings(c.text);
    EXPECT_EQ(w.Compression(), c.compression) << c.text;
    EXPECT_DOUBLE_EQ(w.DwaLevel(), c.level) << c.text;
  }
  BufferHold source = PatternImage(16, 16, 2, false);
  // Both texts ask for level 100, but only the DWAA one must store it in the file's
  // dwaCompressionLevel attribute.
  for (const char* settings : {"exr: <DWAA32 Lossy>,100", "exr: <PIZ Wavelet>,100"}) {
    EXRMovieOutput w;
    const std::string path = folder.File("dwa.exr");
    ASSERT_TRUE(Write(w, path, *source, false, settings));
    Imf::InputFile file(path.c_str());
    const auto* level = file.header().findTypedAttribute<Imf::FloatAttribute>("dwaCompressionLevel");
    if (std::string(settings).find("DWAA") != std::string::npos) {
      ASSERT_NE(level, nullptr);
      EXPECT_FLOAT_EQ(level->value(), 100.0f);
    } else {
      EXPECT_EQ(level, nullptr);
    }
  }
  EXRMovieOutput w;
  StringBuf text;
  // SetChoice turns compression 2 and level 30 into settings text, and the fresh writer below
  // shows it also changes the compression later writers start with.
  w.SetChoice(2, 30, &text);
  EXPECT_STREQ(text.Text(), "exr: <ZIP-scanline>,30");
  EXRMovieOutput later;
  EXPECT_EQ(later.Compression(), 2);
  // Restores compression 1 and level 45, which the cases above expect from a fresh writer.
  SetExrDefaults(1, 45);
}

TEST(Exr, AlphaOnlyOutputsWriteAlphaAndDepthAndRawFramesKeepTheirName) {
  TempFolder folder;
  EXRMovieOutput w;
  OutputSpec spec;
  spec.path.AssignText(folder.File("frame001.exr").c_str());
  spec.width = 4;
  spec.height = 2;
  // No colour, only alpha and depth; CanWrite must accept that before Open.
  spec.wantColour = 0;
  spec.wantAlpha = 1;
  spec.wantDepth = 1;
  ASSERT_TRUE(w.CanWrite(spec));
  ASSERT_TRUE(w.Open(spec));
  std::vector<float> depth(8);
  for (int i = 0; i < 8; ++i) depth[i] = float(i);
  // The 4 by 2 depth plane, 0 to 7 in row order, goes in before its frame.
  ASSERT_TRUE(w.WriteFloatMask(depth.data()));
  // 4 by 2 pixels of 4 bytes each, all 128.
  std::vector<uint8_t> frame(4 * 2 * 4, 128);
  ASSERT_TRUE(w.WriteRGBA32(frame.data()));
  // Writing the frame moves the output path on to the next number; the written file keeps the
  // first name.
  EXPECT_STREQ(w.Path(), folder.File("frame002.exr").c_str());
  Imf::InputFile file(folder.File("frame001.exr").c_str());
  const Imf::ChannelList& channels = file.header().channels();
  EXPECT_EQ(channels.findChannel("R"), nullptr);
  ASSERT_NE(channels.findChannel("A"), nullptr);
  ASSERT_NE(channels.findChannel("Z"), nullptr);
  std::vector<float> z(8);
  Imf::FrameBuffer fb;
  // The unshifted base takes the data window to start at (0, 0); strides of 4 and 16 bytes fit a
  // float plane 4 pixels wide, so readPixels(0, 1) fills z[0..3] then z[4..7].
  fb.insert("Z", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(z.data()), 4, 16));
  file.setFrameBuffer(fb);
  file.readPixels(0, 1);
  EXPECT_FLOAT_EQ(z[0], 4.0f);  // the plane's bottom row first: file row 0 is plane row 1
}

TEST(Exr, DamagedFilesAndTheHeaderTool) {
  TempFolder folder;
  const std::string path = folder.File("whole.exr");
  EXRMovieOutput w;
  ASSERT_TRUE(Write(w, path, *PatternImage(32, 32, 2, true), true));
  const std::string bytes = FileBytes(path);
  // Cuts to nothing, 4 bytes, 60 bytes, half and all but the last 5 bytes; each must read as a
  // failure.
  for (size_t keep : {size_t{0}, size_t{4}, size_t{60}, bytes.size() / 2, bytes.size() - 5}) {
    EXPECT_FALSE(Read(folder.Write("cut.exr", bytes.substr(0, keep)), 0, -1)) << keep;
  }
  EXPECT_FALSE(Read(folder.Write("text.exr", "not an exr file"), 0, -1));
  // The skip follows the damaged-file checks, so those run without the tool.
  if (!ToolInstalled("exrheader")) GTEST_SKIP() << "exrheader is not installed";
  // Single quotes keep a path with spaces as one shell argument.
  const std::string info = CommandOutput("exrheader '" + path + "'");
  EXPECT_NE(info.find("(0 0) - (31 31)"), std::string::npos) << info;
  // Each of A, B, G and R must be listed as a 16-bit float channel.
  for (const char* ch : {"A, 16-bit floating-point", "B, 16-bit", "G, 16-bit", "R, 16-bit"}) {
    EXPECT_NE(info.find(ch), std::string::npos) << ch << "\n" << info;
  }
}

}  // namespace
}  // namespace molt
