// The pass-through preprocessor: frames come back as read, one-field modes line-double the
// chosen field, and the source is consumed or left to the caller as asked.
#include "preprocess/prep_process_frame.h"

#include <gtest/gtest.h>

#include <memory>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/field_buffer.h"
#include "imaging/buffers/grey_buffers.h"

namespace molt {
namespace {

// A 3 x 5 grey frame whose row y holds 10 y.
Mono48* Rows() {
  auto* image = new Mono48(3, 5, nullptr);
  for (int y = 0; y < 5; ++y) {
    const uint16_t row[3] = {uint16_t(10 * y), uint16_t(10 * y), uint16_t(10 * y)};
    image->SetRowGrey16(0, y, 3, row);
  }
  image->SetSourceDepth(1);
  image->frame = 8;
  return image;
}

TEST(PrepProcessFrameTest, ProgressiveAndInterlacedFramesPassThrough) {
  for (int32_t mode : {0, 1, 2}) {
    FetchRequest request;
    request.fieldMode = mode;
    FetchRequestHolder holder(request);
    ImgBuffer* source = Rows();
    EXPECT_EQ(PrepProcessFrame(holder, 0, source, 0, 0), source);
    EXPECT_EQ(PrepProcessFrame(holder, 1, source, 1, 0), source);
    delete source;
  }
  FetchRequestHolder holder{FetchRequest()};
  EXPECT_EQ(PrepProcessFrame(holder, 0, nullptr, 0, 0), nullptr);
}

TEST(PrepProcessFrameTest, OneFieldModesLineDoubleTheField) {
  struct Case {
    int32_t mode;
    int32_t rows[6];  // frame row -> source row shown
    int32_t height;
  };
  const Case cases[] = {{3, {0, 0, 2, 2, 4, 4}, 6}, {4, {1, 1, 1, 3}, 4}};
  for (const Case& c : cases) {
    FetchRequest request;
    request.fieldMode = c.mode;
    FetchRequestHolder holder(request);
    ImgBuffer* source = Rows();
    source->AddRef();
    std::unique_ptr<ImgBuffer> result(PrepProcessFrame(holder, 0, source, 1, 0));
    ASSERT_NE(result.get(), source);
    EXPECT_EQ(source->RefCount(), 1);  // kept: still the caller's
    EXPECT_EQ(result->Hei(), c.height);
    EXPECT_EQ(result->SourceDepth(), 1);
    EXPECT_EQ(result->frame, 8);
    EXPECT_NE(dynamic_cast<FieldBuffer*>(result.get()), nullptr);
    for (int32_t y = 0; y < c.height; ++y) {
      uint16_t v[3];
      ASSERT_EQ(result->GetRowGrey16(0, y, 3, v), 1);
      EXPECT_EQ(v[2], 10 * c.rows[y]) << c.mode << " row " << y;
    }
    source->Release();
  }
}

TEST(PrepProcessFrameTest, ConsumesTheSourceWhenAsked) {
  FetchRequest request;
  request.fieldMode = 4;
  FetchRequestHolder holder(request);
  auto* colour = new GenericFloat(2, 2, 2.0f, nullptr);
  const float rgb[6] = {0.1f, 0.2f, 3.0f, 4, 5, 6};
  colour->SetRowFloat(0, 1, 2, rgb);
  colour->SetAlphaMode(1);
  colour->AlphaPlane()[2] = 200;
  std::unique_ptr<ImgBuffer> result(PrepProcessFrame(holder, 0, colour, 0, 0));  // deletes it
  float back[6];
  result->GetRowFloat(0, 1, 2, back);
  EXPECT_EQ(back[2], 3.0f);  // float samples come through exactly
  EXPECT_EQ(result->WhiteScale(), 2.0f);
  uint8_t alpha[2];
  result->GetAlphaRow(0, 0, 2, alpha);
  EXPECT_EQ(alpha[0], 200);
}

}  // namespace
}  // namespace molt
