// The base operations every buffer shares: reference counting, alpha plane and modes, alpha
// reads with and without a plane, metadata, the bitmap export, and the native rows that only
// two classes have.
#include "imaging/buffers/img_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/test_support/failed_checks.h"

namespace molt {
namespace {

// A Generic24 that reports its deletion.
class WatchedBuffer : public Generic24 {
 public:
  WatchedBuffer(bool* deleted) : Generic24(4, 2, nullptr), deleted_(deleted) {}
  ~WatchedBuffer() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// A 4 x 2 Generic24 whose pixel (x, y) has B = x, G = y, R = 0, except that (0, 0) is black.
Generic24* SmallImage() {
  auto* image = new Generic24(4, 2, nullptr);
  for (int y = 0; y < 2; ++y) {
    uint8_t row[12];
    for (int x = 0; x < 4; ++x) row[3 * x] = x, row[3 * x + 1] = y, row[3 * x + 2] = 0;
    image->SetRowRGB24(0, y, 4, row);
  }
  return image;
}

TEST(ImgBufferTest, FreshBufferSaysNothing) {
  Generic24 image(3, 3, nullptr);
  EXPECT_EQ(image.RefCount(), 0);
  EXPECT_EQ(image.AlphaMode(), 0);
  EXPECT_EQ(image.SourceDepth(), -1);
  EXPECT_EQ(image.MetaCount(), 0);
  EXPECT_STREQ(image.MetaValue("exposure"), "");
  EXPECT_EQ(image.HasMeta("exposure"), 0);
  EXPECT_EQ(image.AlphaBytes(), 0);
  EXPECT_EQ(image.Owner(), nullptr);
  EXPECT_EQ(image.AlphaPlane(), nullptr);
  EXPECT_EQ(image.HasPixels(), 1);
  ImgRect rect;
  image.GetRect(&rect);
  EXPECT_EQ(rect.right, 3);
  EXPECT_EQ(rect.bottom, 3);
}

TEST(ImgBufferTest, LastReleaseDeletes) {
  bool deleted = false;
  auto* image = new WatchedBuffer(&deleted);
  image->AddRef();
  image->AddRef();
  image->Release();
  EXPECT_FALSE(deleted);
  image->Release();  // the count was 1
  EXPECT_TRUE(deleted);

  deleted = false;
  image = new WatchedBuffer(&deleted);
  image->Release();  // a count of 0 counts as "1 or less"
  EXPECT_TRUE(deleted);
}

TEST(ImgBufferTest, OwnerIsKeptAliveByItsBorrower) {
  bool deleted = false;
  auto* lender = new WatchedBuffer(&deleted);
  lender->AddRef();
  {
    Generic24 view(4, 2, lender->Pixels());
    view.SetOwner(lender);
    EXPECT_EQ(lender->RefCount(), 2);
    lender->Release();  // the lender's own holder lets go
    EXPECT_FALSE(deleted);
    EXPECT_EQ(view.Owner(), lender);
  }
  EXPECT_TRUE(deleted);
}

TEST(ImgBufferTest, AlphaPlaneAndModes) {
  Generic24 image(5, 4, nullptr);
  image.SetAlphaMode(1);
  EXPECT_EQ(image.AlphaMode(), 1);
  ASSERT_NE(image.AlphaPlane(), nullptr);
  EXPECT_EQ(image.AlphaBytes(), 20);
  image.SetAlphaMode(0);
  EXPECT_EQ(image.AlphaMode(), 0);
  EXPECT_EQ(image.AlphaPlane(), nullptr);
  EXPECT_EQ(image.AlphaBytes(), 0);

  // A null plane means "no alpha" (-1), not "nothing said".
  image.SetAlphaPlane(static_cast<uint8_t*>(malloc(20)), 1);
  EXPECT_EQ(image.AlphaMode(), 1);
  image.SetAlphaPlane(nullptr, 0);
  EXPECT_EQ(image.AlphaMode(), -1);

  // A borrowed plane is copied by MakeAlphaPrivate and left to its lender.
  std::vector<uint8_t> lent(20, 7);
  image.SetAlphaPlane(lent.data(), 0);
  image.MakeAlphaPrivate();
  ASSERT_NE(image.AlphaPlane(), lent.data());
  EXPECT_EQ(image.AlphaPlane()[19], 7);
  lent[19] = 9;
  EXPECT_EQ(image.AlphaPlane()[19], 7);
}

TEST(ImgBufferTest, AlphaAtRoundsToNearestEven) {
  Generic24 image(6, 2, nullptr);
  image.SetAlphaMode(1);
  for (int i = 0; i < 12; ++i) image.AlphaPlane()[i] = static_cast<uint8_t>(10 * i);
  struct Case {
    double x, y, alpha;
  };
  const Case cases[] = {
      {-0.4, 0, 0.0},         // pixel 0
      {2.5, 0, 20 / 255.0},   // ties to even: pixel 2
      {3.5, 0, 40 / 255.0},   // pixel 4
      {5.4, 1, 110 / 255.0},  // pixel (5, 1)
      {-0.6, 0, 0.0},         // rounds to -1: outside
      {5.6, 0, 0.0},          // rounds to 6: outside
      {0, 1.6, 0.0},          // rounds to row 2: outside
      {std::nan(""), 0, 0.0},
  };
  for (const Case& c : cases) {
    const double point[2] = {c.x, c.y};
    EXPECT_DOUBLE_EQ(image.AlphaAt(point), c.alpha) << c.x << ", " << c.y;
  }
}

TEST(ImgBufferTest, AlphaWithoutPlaneIsTheNonBlackMask) {
  std::unique_ptr<Generic24> image(SmallImage());
  uint8_t dark[3] = {0, 0, 1};  // the darkest colour still counts
  image->SetRowRGB24(2, 1, 1, dark);
  const double origin[2] = {0, 0}, dim[2] = {2, 1};
  EXPECT_EQ(image->AlphaAt(origin), 0.0);
  EXPECT_EQ(image->AlphaAt(dim), 1.0);
  uint8_t row[4] = {9, 9, 9, 9};
  image->GetAlphaRow(0, 0, 4, row);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{0, 255, 255, 255}));

  // Without a plane, alpha writes go nowhere.
  const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  image->SetAlphaRowFromRGBA(0, 0, 2, rgba + 3);
  image->SetAlphaRow(0, 0, 2, rgba);
  EXPECT_EQ(image->AlphaPlane(), nullptr);

  image->SetAlphaMode(1);
  image->SetAlphaRowFromRGBA(0, 1, 2, rgba + 3);  // every fourth byte
  image->GetAlphaRow(0, 1, 2, row);
  EXPECT_EQ(row[0], 4);
  EXPECT_EQ(row[1], 8);
}

TEST(ImgBufferTest, AlphaToDIBIsABottomUpGreyBitmap) {
  std::unique_ptr<Generic24> image(SmallImage());  // 4 x 2: rows of 12 bytes
  BitmapInfoHeader header;
  uint8_t* bits = nullptr;
  ASSERT_EQ(image->AlphaToDIB(&header, &bits), 1);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 4);
  EXPECT_EQ(header.biHeight, 2);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biCompression, 0u);
  EXPECT_EQ(header.biSizeImage, 0u);
  // Image row 0 (black pixel first) is the last row in memory.
  EXPECT_EQ(bits[12 + 0], 0);
  EXPECT_EQ(bits[12 + 3], 255);
  EXPECT_EQ(bits[0], 255);  // row 1, pixel 0: G = 1
  free(bits);

  // With a plane: its bytes, three times each; rows of 5 pixels round up to 16 bytes.
  Mono24 grey(5, 1, nullptr);
  grey.SetAlphaMode(1);
  for (int i = 0; i < 5; ++i) grey.AlphaPlane()[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(grey.AlphaToDIB(&header, &bits), 1);
  EXPECT_EQ(std::vector<uint8_t>(bits, bits + 15),
            (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}));
  free(bits);
}

TEST(ImgBufferTest, MetadataSetMergeAndCopy) {
  Generic24 a(1, 1, nullptr), b(1, 1, nullptr);
  a.SetMeta("a", "1");
  a.SetMeta("a", "2");
  EXPECT_EQ(a.MetaCount(), 1);
  EXPECT_STREQ(a.MetaValue("a"), "2");
  a.SetMeta("c", "5");
  b.SetMeta("a", "3");
  b.SetMeta("b", "4");
  a.CopyMetaFrom(&b);
  ASSERT_EQ(a.MetaCount(), 3);
  const char* keys[] = {"a", "b", "c"};
  const char* values[] = {"3", "4", "5"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(a.MetaKey(i), keys[i]);
    EXPECT_STREQ(a.MetaValueAt(i), values[i]);
  }
  a.CopyMetaFrom(&a);
  a.CopyMetaFrom(nullptr);
  Generic24 bare(1, 1, nullptr);
  a.CopyMetaFrom(&bare);
  EXPECT_EQ(a.MetaCount(), 3);
  EXPECT_EQ(bare.MetaCount(), 0);
  EXPECT_STREQ(bare.MetaKey(0), "");  // no list: "" for any index
}

TEST(ImgBufferTest, MisuseGoesToTheAssertionHandler) {
  FailedChecks checks;
  Generic24 colour(2, 1, nullptr);
  uint16_t native[6];
  colour.GetRowHalf(0, 0, 1, native);
  colour.GetRow16(0, 0, 1, native);
  colour.SetRowHalf(0, 0, 1, native);
  colour.SetRow16(0, 0, 1, native);
  EXPECT_EQ(checks.Take(), (std::vector<std::string>{"0", "0", "0", "0"}));

  colour.SetMeta("k", "v");
  EXPECT_STREQ(colour.MetaKey(1), "");
  EXPECT_STREQ(colour.MetaValueAt(-1), "");
  EXPECT_EQ(checks.Take(), (std::vector<std::string>{"(unsigned int)idx < (unsigned int)cnt",
                                                     "(unsigned int)idx < (unsigned int)cnt"}));
}

TEST(ImgBufferTest, ColourBuffersRefuseGreyAccess) {
  Generic24 colour(2, 1, nullptr);
  uint8_t grey8[2] = {7, 7};
  uint16_t grey16[2] = {7, 7};
  float greyf[2] = {7, 7};
  EXPECT_EQ(colour.GetRowGrey8(0, 0, 2, grey8), 0);
  EXPECT_EQ(colour.GetRowGrey16(0, 0, 2, grey16), 0);
  EXPECT_EQ(colour.SetRowGrey8(0, 0, 2, grey8), 0);
  EXPECT_EQ(colour.SetRowGrey16(0, 0, 2, grey16), 0);
  EXPECT_EQ(colour.SetRowGreyFloat(0, 0, 2, greyf), 0);
  EXPECT_EQ(grey8[0], 7);
  EXPECT_EQ(grey16[1], 7);
}

}  // namespace
}  // namespace molt
