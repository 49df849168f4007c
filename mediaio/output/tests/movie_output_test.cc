// The writer interface's shared behaviour: the depth frame of the base WriteFloatMask, the
// image-sequence base's naming and raw frames, and the one-flag settings texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/ui_services.h"
#include "mediaio/output/sequence_output.h"
#include "mediaio/output/writer_defaults.h"

namespace molt {
namespace {

// Records what it was asked to write instead of writing.
class RecordingWriter : public FlagSequenceOutput {
 public:
  int32_t AlphaSupport() override { return 1; }
  const char* Extension() override { return "tga"; }
  bool WriteImage(const char* file_name, const ImgBuffer& image) override {
    names.push_back(file_name);
    uint8_t bgr[3];
    image.GetRowRGB24(0, 0, 1, bgr);
    first_blue.push_back(bgr[0]);
    uint8_t a = 0;
    image.GetAlphaRow(0, 0, 1, &a);
    first_alpha.push_back(a);
    return true;
  }
  std::vector<std::string> names;
  std::vector<int> first_blue;
  std::vector<int> first_alpha;

 protected:
  const char* Question() const override { return "Write compressed Targa files? "; }
  const char* WriterTitle() const override { return "Moltrave Targa File Format Writer"; }
};

OutputSpec Spec(const char* path, int32_t w, int32_t h) {
  OutputSpec spec;
  spec.path.AssignText(path);
  spec.width = w;
  spec.height = h;
  return spec;
}

TEST(FloatMask, NearIsWhiteFarIsBlackAndRowsFlip) {
  // Two rows: the plane's top row (stored last) holds depth 0, its bottom row depth 1.
  const float plane[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  uint8_t frame[16];
  FloatMaskToRGBA32(plane, 2, 2, frame);
  // Frame row 0 comes from plane row 1 (depth 0): white.
  EXPECT_EQ(frame[0], 255);
  EXPECT_EQ(frame[3], 255);
  // Frame row 1 from plane row 0 (depth 1): black, alpha still 255.
  EXPECT_EQ(frame[8], 0);
  EXPECT_EQ(frame[11], 255);
}

TEST(SequenceOutput, RawFramesGoToStepNamesWithTheWritersExtension) {
  RecordingWriter w;
  ASSERT_TRUE(w.Open(Spec("/out/take0099.png", 2, 1)));
  const uint8_t frame[8] = {10, 20, 30, 40, 1, 2, 3, 4};
  ASSERT_TRUE(w.WriteRGBA32(frame));
  ASSERT_TRUE(w.WriteRGBA32(frame));
  ASSERT_EQ(w.names.size(), 2u);
  EXPECT_EQ(w.names[0], "/out/take0099.tga");
  EXPECT_EQ(w.names[1], "/out/take0100.tga");
  EXPECT_STREQ(w.Path(), "/out/take0101.png");
  EXPECT_EQ(w.first_blue[0], 30);
  // Without an alpha request the frame is opaque whatever its fourth bytes say.
  EXPECT_EQ(w.first_alpha[0], 255);
}

TEST(SequenceOutput, AlphaRequestKeepsTheFourthBytes) {
  RecordingWriter w;
  OutputSpec spec = Spec("/out/a.0001.tga", 1, 1);
  spec.wantAlpha = -1;  // any non-zero value is a request
  ASSERT_TRUE(w.Open(spec));
  const uint8_t frame[4] = {0, 0, 0, 77};
  ASSERT_TRUE(w.WriteRGBA32(frame));
  EXPECT_EQ(w.first_alpha[0], 77);
}

TEST(SequenceOutput, RefusesNamesBeyondTheNameBufferAndEmptySizes) {
  RecordingWriter w;
  const std::string long_name = "/out/" + std::string(300, 'x') + ".tga";
  EXPECT_FALSE(w.Open(Spec(long_name.c_str(), 4, 4)));
  EXPECT_FALSE(w.Open(Spec("/out/a.tga", 0, 4)));
  ASSERT_TRUE(w.Open(Spec("/out/a.tga", 1, 1)));
  EXPECT_FALSE(w.WriteFrame(long_name.c_str(), nullptr));
  EXPECT_TRUE(w.names.empty());
}

TEST(SequenceOutput, CanWriteRules) {
  RecordingWriter w;
  OutputSpec s = Spec("/o/a.tga", 1, 1);
  struct Case {
    int32_t c, d, a;
    int32_t can_write, can_alpha;
  } cases[] = {
      {1, 0, 0, 1, 1}, {0, 1, 0, 1, 1}, {1, 1, 0, 0, 1}, {0, 0, 0, 0, 1},
      {1, 0, 1, 1, 1}, {0, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    s.wantColour = c.c;
    s.wantDepth = c.d;
    s.wantAlpha = c.a;
    EXPECT_EQ(w.CanWrite(s), c.can_write) << c.c << c.d << c.a;
    EXPECT_EQ(w.CanWriteAlpha(s), c.can_alpha) << c.c << c.d << c.a;
  }
}

TEST(FlagSettings, TextsNoneAndTheRememberedDefault) {
  ResetWriterDefaults();
  RecordingWriter w;
  w.ParseSettings("tga: 0");
  EXPECT_EQ(w.Flag(), 0);
  w.ParseSettings("none");
  EXPECT_EQ(w.Flag(), 0);
  w.ParseSettings("tga: 1");
  EXPECT_EQ(w.Flag(), 1);
  SetWriterDefault("tga", 0);
  w.ParseSettings("sgi: 1");  // another writer's text does not parse here
  EXPECT_EQ(w.Flag(), 0);
  ResetWriterDefaults();
}

TEST(FlagSettings, TheQuestionRewritesTheTextUnlessCancelled) {
  ResetWriterDefaults();
  HeadlessUi ui;
  SetUi(&ui);
  RecordingWriter w;
  StringBuf text("tga: 1");
  w.EditSettings(nullptr, text);  // no window: parse only
  EXPECT_TRUE(ui.TakeLog().empty());
  ui.ScriptId(kIdNo);
  int window = 0;
  w.EditSettings(&window, text);
  EXPECT_STREQ(text.Text(), "tga: 0");
  EXPECT_EQ(WriterDefault("tga"), 0);
  auto log = ui.TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Write compressed Targa files? (yes)");
  EXPECT_EQ(log[0].caption, "Moltrave Targa File Format Writer");
  ui.ScriptId(kIdCancel);
  w.EditSettings(&window, text);
  EXPECT_STREQ(text.Text(), "tga: 0");
  SetUi(nullptr);
  ResetWriterDefaults();
}

}  // namespace
}  // namespace molt
