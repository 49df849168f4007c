// The six integer and float pixel classes: layouts and row order, the conversion rules on the
// values the rules are decided by, grey and colour crossings, parking, cloning and borrowing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/buffers/half_buffers.h"
#include "imaging/buffers/sample_parking.h"

namespace molt {
namespace {

using Maker = std::function<ImgBuffer*(int32_t w, int32_t h)>;

// One row per pixel class: sample_type and sample_bytes as GetPixelAccess reports them, 3 or 1
// channels, and the expected answers of FloatKind (0 integer, 1 half, 2 float), Is16Bit and
// IsMono.
struct ClassCase {
  const char* name;
  Maker make;
  int32_t sample_type, sample_bytes, channels;
  int32_t float_kind, is16, mono;
};

// Maker for the integer classes, whose constructors take no white scale.
template <class T>
ImgBuffer* Integer(int32_t w, int32_t h) {
  return new T(w, h, nullptr);
}
// Maker for the float and half classes, all with white scale 1.
template <class T>
ImgBuffer* Scaled(int32_t w, int32_t h) {
  return new T(w, h, 1.0f, nullptr);
}

// Built on the first call and shared by every test below; some tests find a class by comparing its
// name string.
const std::vector<ClassCase>& Classes() {
  static const std::vector<ClassCase> classes = {
      {"Generic24", Integer<Generic24>, 0, 1, 3, 0, 0, 0},
      {"Generic48", Integer<Generic48>, 1, 2, 3, 0, 1, 0},
      {"GenericFloat", Scaled<GenericFloat>, 3, 4, 3, 2, 0, 0},
      {"GenericHalf", Scaled<GenericHalf>, 2, 2, 3, 1, 0, 0},
      {"Mono24", Integer<Mono24>, 0, 1, 1, 0, 0, 1},
      {"Mono48", Integer<Mono48>, 1, 2, 1, 0, 1, 1},
      {"MonoFloat", Scaled<MonoFloat>, 3, 4, 1, 2, 0, 1},
      {"MonoHalf", Scaled<MonoHalf>, 2, 2, 1, 1, 0, 1},
  };
  return classes;
}

TEST(PixelBuffersTest, AccessRecordsAndKinds) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ImgBuffer> image(c.make(5, 3));
    PixelAccess access;
    void* pixels = nullptr;
    // Alpha starts as a non-null dummy, so the check below proves that GetPixelAccess writes null
    // when there is no plane.
    uint8_t* alpha = reinterpret_cast<uint8_t*>(1);
    ASSERT_EQ(image->GetPixelAccess(&access, &pixels, &alpha), 1);
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(alpha, nullptr);
    EXPECT_EQ(access.sampleType, c.sample_type);
    EXPECT_EQ(access.bytesPerSample, c.sample_bytes);
    EXPECT_EQ(access.channels, c.channels);
    EXPECT_EQ(access.width, 5);
    EXPECT_EQ(access.height, 3);
    // Rows of 5 pixels round up to a multiple of 4 samples: 16 (colour) or 8 (grey).
    EXPECT_EQ(access.rowStride, (c.channels == 3 ? 16 : 8) * c.sample_bytes);
    EXPECT_EQ(access.hasAlpha, 0);
    EXPECT_EQ(access.alphaStride, 0);
    EXPECT_EQ(image->FloatKind(), c.float_kind);
    EXPECT_EQ(image->Is16Bit(), c.is16);
    EXPECT_EQ(image->IsMono(), c.mono);
    // Only Generic24 exposes DIB bits; each of the other classes returns null.
    EXPECT_EQ(image->DIBBits() != nullptr, std::string(c.name) == "Generic24");
    image->SetAlphaMode(1);
    image->GetPixelAccess(&access, nullptr, &alpha);
    EXPECT_EQ(access.hasAlpha, 1);
    // The alpha plane holds one byte per pixel with no rounding of its rows, so its stride equals
    // the width 5.
    EXPECT_EQ(access.alphaStride, 5);
    EXPECT_EQ(alpha, image->AlphaPlane());
  }
}

TEST(PixelBuffersTest, StridesAndChargedBytes) {
  struct Case {
    const char* name;
    int32_t width, height, stride, pixel_bytes;
  };
  // Colour classes charge width x height x pixel size, grey ones their rounded rows.
  const Case cases[] = {
      {"Generic24", 1, 2, 4, 6},      {"Generic24", 5, 2, 16, 30},   {"Generic48", 2, 2, 8, 24},
      {"GenericFloat", 3, 1, 12, 36}, {"GenericHalf", 5, 1, 16, 30}, {"Mono24", 5, 2, 8, 16},
      {"Mono48", 5, 2, 8, 32},        {"MonoFloat", 1, 3, 4, 48},    {"MonoHalf", 6, 1, 8, 16},
  };
  // Worked cases: a Generic24 of width 5 needs 15 samples per row, rounded to 16, while PixelBytes
  // is 5 x 2 x 3 = 30. A Mono24 of width 5 rounds to 8 samples and is charged 8 x 2 = 16. A
  // MonoFloat of width 1 rounds to 4 samples and is charged 4 x 3 rows x 4 bytes = 48.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.width));
    // Linear search of Classes() by name supplies the maker and the sample size for this case.
    for (const ClassCase& k : Classes()) {
      if (std::string(k.name) != c.name) continue;
      std::unique_ptr<ImgBuffer> image(k.make(c.width, c.height));
      PixelAccess access;
      image->GetPixelAccess(&access, nullptr, nullptr);
      // The expected stride is in samples, so it is scaled by the sample size to compare with the
      // byte stride.
      EXPECT_EQ(access.rowStride, c.stride * k.sample_bytes);
      EXPECT_EQ(image->PixelBytes(), c.pixel_bytes);
    }
  }
}

TEST(PixelBuffersTest, Generic24IsBottomUpTheOthersTopDown) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ImgBuffer> image(c.make(2, 3));
    PixelAccess access;
    void* pixels;
    image->GetPixelAccess(&access, &pixels, nullptr);
    // All three rows are cleared first, so any non-zero byte marks the memory row that took the
    // write.
    memset(pixels, 0, static_cast<size_t>(access.rowStride) * 3);
    const uint8_t white[6] = {255, 255, 255, 255, 255, 255};
    image->SetRowRGB24(0, 0, 2, white);
    // Image row 0 is the last of the three memory rows in Generic24 and the first in every other
    // class.
    const int32_t memory_row = std::string(c.name) == "Generic24" ? 2 : 0;
    const uint8_t* row = static_cast<uint8_t*>(pixels) + memory_row * access.rowStride;
    bool written = false;
    for (int i = 0; i < access.rowStride; ++i) written |= row[i] != 0;
    EXPECT_TRUE(written);
    uint8_t back[6];
    image->GetRowRGB24(0, 0, 2, back);
    // back[5] is the red of the second pixel, read back through the same row mapping.
    EXPECT_EQ(back[5], 255);
  }
}

// Whatever the class, the fourth sample of each RGBA64 pixel must be left as the caller filled it.
TEST(PixelBuffersTest, RGBA64ReadsNeverTouchTheFourthSample) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ImgBuffer> image(c.make(7, 1));
    // Zero bytes give zero samples in every class, so channel 0 must read back 0.
    const uint8_t grey[21] = {};
    image->SetRowRGB24(0, 0, 7, grey);
    // 0xBEEF fills every sample, so a write to any fourth sample would show.
    std::vector<uint16_t> row(28, 0xBEEF);
    image->GetRowRGBA64(0, 0, 7, row.data());
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(row[4 * i], 0);
      EXPECT_EQ(row[4 * i + 3], 0xBEEF);
    }
  }
}

// One value written through one row format and read back through another.
struct Conversion {
  const char* what;
  std::function<ImgBuffer*()> make;
  std::function<void(ImgBuffer*)> write;
  std::function<double(ImgBuffer*)> read;
  // Compared with == against the read value widened to double, so each case must give an exact
  // result.
  double expected;
};

ImgBuffer* G24() { return new Generic24(1, 1, nullptr); }
ImgBuffer* G48() { return new Generic48(1, 1, nullptr); }
// Makers of 1 x 1 buffers; GF and MF capture a white scale, the others take none.
std::function<ImgBuffer*()> GF(float white) {
  return [white] { return new GenericFloat(1, 1, white, nullptr); };
}
ImgBuffer* M24() { return new Mono24(1, 1, nullptr); }
ImgBuffer* M48() { return new Mono48(1, 1, nullptr); }
std::function<ImgBuffer*()> MF(float white) {
  return [white] { return new MonoFloat(1, 1, white, nullptr); };
}

// Each writer sends a one-pixel row; PutFloat repeats one value in R, G and B.
std::function<void(ImgBuffer*)> PutFloat(float v) {
  return [v](ImgBuffer* b) {
    const float rgb[3] = {v, v, v};
    b->SetRowFloat(0, 0, 1, rgb);
  };
}
std::function<void(ImgBuffer*)> PutRgbF(float r, float g, float b) {
  return [=](ImgBuffer* image) {
    const float rgb[3] = {r, g, b};
    image->SetRowFloat(0, 0, 1, rgb);
  };
}
// Arguments follow RGB24's B, G, R order.
std::function<void(ImgBuffer*)> PutBgr(uint8_t bl, uint8_t g, uint8_t r) {
  return [=](ImgBuffer* b) {
    const uint8_t bgr[3] = {bl, g, r};
    b->SetRowRGB24(0, 0, 1, bgr);
  };
}
// Arguments are R, G, B; the alpha sample is written as 0.
std::function<void(ImgBuffer*)> PutRgba(uint16_t r, uint16_t g, uint16_t bl) {
  return [=](ImgBuffer* b) {
    const uint16_t rgba[4] = {r, g, bl, 0};
    b->SetRowRGBA64(0, 0, 1, rgba);
  };
}
std::function<void(ImgBuffer*)> PutGreyF(float v) {
  return [v](ImgBuffer* b) { b->SetRowGreyFloat(0, 0, 1, &v); };
}
std::function<void(ImgBuffer*)> PutGrey16(uint16_t v) {
  return [v](ImgBuffer* b) { b->SetRowGrey16(0, 0, 1, &v); };
}
std::function<void(ImgBuffer*)> PutGrey8(uint8_t v) {
  return [v](ImgBuffer* b) { b->SetRowGrey8(0, 0, 1, &v); };
}
// Channel c (0 B, 1 G, 2 R) of the RGB24 row.
std::function<double(ImgBuffer*)> GetBgr(int c) {
  return [c](ImgBuffer* b) {
    uint8_t bgr[3];
    b->GetRowRGB24(0, 0, 1, bgr);
    return double(bgr[c]);
  };
}
// Channel c (0 R, 1 G, 2 B) of the RGBA64 row.
std::function<double(ImgBuffer*)> GetRgba(int c) {
  return [c](ImgBuffer* b) {
    uint16_t rgba[4];
    b->GetRowRGBA64(0, 0, 1, rgba);
    return double(rgba[c]);
  };
}
// Channel c (0 R, 1 G, 2 B) of the float row, read without the white scale applied.
std::function<double(ImgBuffer*)> GetFloat(int c) {
  return [c](ImgBuffer* b) {
    float rgb[3];
    b->GetRowFloat(0, 0, 1, rgb);
    return double(rgb[c]);
  };
}
// The grey readers return the single sample widened to double.
double GetGreyF(ImgBuffer* b) {
  float v;
  b->GetRowGreyFloat(0, 0, 1, &v);
  return v;
}
double GetGrey16(ImgBuffer* b) {
  uint16_t v;
  b->GetRowGrey16(0, 0, 1, &v);
  return v;
}
double GetGrey8(ImgBuffer* b) {
  uint8_t v;
  b->GetRowGrey8(0, 0, 1, &v);
  return v;
}

TEST(PixelBuffersTest, ConversionRules) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Worked values: byte 0x80 widens to 0x80 x 257 = 0x8080, and 0x80FF narrows by keeping its high
  // byte 0x80. Grey of (R, G, B) is (R + 2G + B) / 4: (255, 0, 255) gives 510 / 4 / 255 = 0.5, and
  // (1, 2, 5) gives 2.5. With white 2, stored 0.25 is 0.25 x 510 = 127.5, which rounds to even
  // 128, and byte 255 is stored as 255 / 510 = 0.5.
  const Conversion cases[] = {
      // Rule 4 into 8 bits: clamp, NaN to 0, ties to even.
      {"float 0.5 -> byte", G24, PutFloat(0.5f), GetBgr(1), 128},  // 127.5 -> 128
      {"float 0.502 -> byte", G24, PutFloat(0.502f), GetBgr(1), 128},
      {"float 1.5 -> byte", G24, PutFloat(1.5f), GetBgr(1), 255},
      {"float -3 -> byte", G24, PutFloat(-3.0f), GetBgr(1), 0},
      {"float NaN -> byte", G24, PutFloat(nan), GetBgr(1), 0},
      {"float +inf -> byte", G24, PutFloat(inf), GetBgr(1), 255},
      {"float 2.5/255 -> byte (to even)", G24, PutFloat(2.5f / 255.0f), GetBgr(1), 2},
      // Rules 1 and 2.
      {"byte 0x80 -> RGBA64", G24, PutBgr(0, 0x80, 0), GetRgba(1), 0x8080},
      {"RGBA64 0x80FF -> byte, no rounding", G24, PutRgba(0, 0x80FF, 0), GetBgr(1), 0x80},
      {"16-bit 0x80FF -> RGB24", G48, PutRgba(0, 0x80FF, 0), GetBgr(1), 0x80},
      {"byte 0xFF -> 16-bit", G48, PutBgr(0, 0xFF, 0), GetRgba(1), 0xFFFF},
      // Channel order: RGB24 is B, G, R; RGBA64 and Float are R, G, B.
      {"RGB24 R -> RGBA64 R", G24, PutBgr(1, 2, 3), GetRgba(0), 3 * 257},
      {"RGB24 B -> float B", G48, PutBgr(1, 2, 3), GetFloat(2), float(257) * (1.0f / 65535.0f)},
      {"float R -> RGB24 R", GF(1.0f), PutBgr(10, 20, 30), GetBgr(2), 30},
      // Rule 4 into 16 bits.
      {"float 0.5 -> 16-bit", G48, PutFloat(0.5f), GetRgba(0), 32768},  // 32767.5 -> even
      {"float -0 -> 16-bit", G48, PutFloat(-0.0f), GetRgba(0), 0},
      // Rule 3 and the white scale.
      {"byte -> float", G24, PutBgr(0, 51, 0), GetFloat(1), 51.0f * (1.0f / 255.0f)},
      {"white 2: stored 0.25 -> byte", GF(2.0f), PutFloat(0.25f), GetBgr(0), 128},  // 127.5
      {"white 2: float rows are stored units", GF(2.0f), PutFloat(0.25f), GetFloat(0), 0.25},
      {"white 2: byte 255 -> stored", GF(2.0f), PutBgr(255, 255, 255), GetFloat(0), 0.5},
      {"white 2: RGBA64 reads", GF(2.0f), PutFloat(0.5f), GetRgba(2), 65535},
      // Grey reads of colour buffers, in each storage's own arithmetic.
      {"Generic24 grey (255, 0, 255)", G24, PutBgr(255, 0, 255), GetGreyF, 0.5},
      {"Generic48 grey", G48, PutRgba(65535, 65535, 65535), GetGreyF, 1.0},
      {"GenericFloat grey", GF(1.0f), PutRgbF(1, 2, 5), GetGreyF, 2.5},
      // Grey buffers: colour rows keep green; grey reads go into all three channels.
      {"Mono24 keeps G", M24, PutBgr(10, 200, 30), GetGrey8, 200},
      {"Mono24 grey into R", M24, PutBgr(10, 200, 30), GetBgr(2), 200},
      {"Mono48 keeps G of RGBA64", M48, PutRgba(1, 0x1234, 3), GetGrey16, 0x1234},
      {"Mono48 RGB24 -> grey16", M48, PutBgr(0, 0xAB, 0), GetGrey16, 0xABAB},
      {"Mono48 grey16 -> grey8", M48, PutGrey16(0x80FF), GetGrey8, 0x80},
      {"Mono24 grey8 -> grey16", M24, PutGrey8(0x80), GetGrey16, 0x8080},
      {"Mono24 grey float NaN", M24, PutGreyF(nan), GetGrey8, 0},
      {"Mono24 grey float 0.5", M24, PutGreyF(0.5f), GetGrey8, 128},
      {"Mono48 float G", M48, PutRgbF(0, 0.5f, 1), GetGrey16, 32768},
      {"MonoFloat copies G", MF(1.0f), PutRgbF(7, 3.25f, 9), GetGreyF, 3.25},
      {"MonoFloat white 2 -> byte", MF(2.0f), PutGreyF(0.25f), GetGrey8, 128},
      {"MonoFloat white 2 -> grey16", MF(2.0f), PutGreyF(0.5f), GetGrey16, 65535},
      {"MonoFloat grey16 -> stored", MF(2.0f), PutGrey16(65535), GetGreyF, 0.5},
      {"MonoFloat RGB24 G -> stored", MF(1.0f), PutBgr(0, 255, 0), GetFloat(0), 1.0},
      {"MonoFloat RGBA64 -> byte in all", MF(1.0f), PutRgba(0, 65535, 0), GetBgr(0), 255},
  };
  // Each case builds a fresh buffer, so no case sees another's writes.
  for (const Conversion& c : cases) {
    std::unique_ptr<ImgBuffer> image(c.make());
    c.write(image.get());
    EXPECT_EQ(c.read(image.get()), c.expected) << c.what;
  }
}

TEST(PixelBuffersTest, GreyReturnsAndColourRefusals) {
  // Grey calls on a grey buffer return 1. The colour buffer refuses GetRowGrey8 with 0 and leaves
  // the row untouched, but still answers GetRowGreyFloat with 1.
  std::unique_ptr<ImgBuffer> grey(new Mono48(2, 1, nullptr)), colour(new Generic48(2, 1, nullptr));
  uint8_t row8[2] = {5, 6};
  EXPECT_EQ(grey->SetRowGrey8(0, 0, 2, row8), 1);
  EXPECT_EQ(grey->GetRowGrey8(0, 0, 2, row8), 1);
  uint8_t untouched[2] = {5, 6};
  EXPECT_EQ(colour->GetRowGrey8(0, 0, 2, untouched), 0);
  EXPECT_EQ(untouched[0], 5);
  float f[2];
  EXPECT_EQ(colour->GetRowGreyFloat(0, 0, 2, f), 1);
}

TEST(PixelBuffersTest, NativeSixteenBitRowsOfGeneric48) {
  Generic48 image(2, 1, nullptr);
  const uint16_t bgr[6] = {1, 2, 3, 4, 5, 6};
  // SetRow16 takes samples in stored B, G, R order. The first pixel's R is its third stored sample
  // 3, and rgba[6], the second pixel's B, is its first stored sample 4.
  image.SetRow16(0, 0, 2, bgr);
  uint16_t rgba[8];
  image.GetRowRGBA64(0, 0, 2, rgba);
  EXPECT_EQ(rgba[0], 3);  // R is the third stored sample
  EXPECT_EQ(rgba[6], 4);
  uint16_t back[6];
  image.GetRow16(0, 0, 2, back);
  // GetRow16 gives the samples back in stored order, unchanged.
  EXPECT_EQ(memcmp(back, bgr, sizeof(bgr)), 0);
}

TEST(PixelBuffersTest, ParkingHandsTheBlockToTheNextBufferOfTheSameSize) {
  // Empties the slot first, so a block left by an earlier test cannot be handed out here.
  FlushParkedBlock(ParkingSlotId::kIntegerAndFloat);
  auto* frame = new Generic24(1920, 1080, nullptr);
  uint8_t* block = frame->Pixels();
  // Deleting the frame parks its 1920 x 1080 x 3 = 6220800-byte block rather than freeing it.
  delete frame;
  EXPECT_EQ(ParkedBlockBytes(ParkingSlotId::kIntegerAndFloat), 1920 * 1080 * 3);
  // 5760 grey samples per row is already a multiple of 4, so the size is again 6220800 bytes and
  // the parked block is taken.
  Mono24 first(5760, 1080, nullptr);  // the same byte size
  EXPECT_EQ(first.Pixels(), block);
  EXPECT_EQ(ParkedBlockBytes(ParkingSlotId::kIntegerAndFloat), 0);
  // The slot is now empty, so the second buffer gets new memory from malloc.
  Mono24 second(5760, 1080, nullptr);
  EXPECT_NE(second.Pixels(), block);
  // Half buffers park in a slot of their own.
  FlushParkedBlock(ParkingSlotId::kHalf);
  delete new GenericHalf(8, 8, 1.0f, nullptr);
  // 8 pixels x 3 channels = 24 half samples per row, at 2 bytes each over 8 rows, gives 384 bytes,
  // parked in the half slot only.
  EXPECT_EQ(ParkedBlockBytes(ParkingSlotId::kHalf), 8 * 24 * 2);
  EXPECT_EQ(ParkedBlockBytes(ParkingSlotId::kIntegerAndFloat), 0);
  FlushParkedBlock(ParkingSlotId::kHalf);
}

TEST(PixelBuffersTest, BorrowedSamplesMakePrivateAndClone) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    // The lender holds one reference, so the Release below deletes it; the reads after that check
    // that the clone owns its samples.
    ImgBuffer* lender = c.make(3, 2);
    lender->AddRef();
    void* lent;
    PixelAccess access;
    lender->GetPixelAccess(&access, &lent, nullptr);
    const uint8_t bgr[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    lender->SetRowRGB24(0, 1, 3, bgr);
    // Samples, alpha, metadata, source depth and the public frame field are all set before
    // cloning, so one Clone is checked on every one of them.
    lender->SetAlphaMode(1);
    memset(lender->AlphaPlane(), 77, 6);
    lender->SetMeta("iso", "400");
    lender->SetSourceDepth(3);
    lender->frame = 12;

    std::unique_ptr<ImgBuffer> copy(lender->Clone());
    void* own;
    copy->GetPixelAccess(nullptr, &own, nullptr);
    EXPECT_NE(own, lent);
    EXPECT_EQ(copy->Owner(), nullptr);
    EXPECT_NE(copy->AlphaPlane(), lender->AlphaPlane());
    EXPECT_EQ(copy->AlphaPlane()[5], 77);
    EXPECT_EQ(copy->AlphaMode(), 1);
    EXPECT_STREQ(copy->MetaValue("iso"), "400");
    EXPECT_EQ(copy->SourceDepth(), 3);
    EXPECT_EQ(copy->frame, 12);
    uint8_t back[9];
    copy->GetRowRGB24(0, 1, 3, back);
    uint8_t expected[9];
    lender->GetRowRGB24(0, 1, 3, expected);
    EXPECT_EQ(memcmp(back, expected, 9), 0);
    lender->Release();  // the copy is independent
    copy->GetRowRGB24(0, 1, 3, back);
    EXPECT_EQ(memcmp(back, expected, 9), 0);
  }
}

TEST(PixelBuffersTest, MakePrivateReleasesTheOwnerExceptForHalves) {
  // For the float class, MakePrivate copies the samples and clears Owner to null; the half class
  // also gets its own copy but keeps the lender as Owner.
  for (bool half : {false, true}) {
    ImgBuffer* lender = half ? static_cast<ImgBuffer*>(new GenericHalf(2, 2, 1.0f, nullptr))
                             : new GenericFloat(2, 2, 1.0f, nullptr);
    void* lent;
    lender->GetPixelAccess(nullptr, &lent, nullptr);
    // The view borrows the lender's samples, and SetOwner then takes a reference on the lender.
    std::unique_ptr<ImgBuffer> view(
        half ? static_cast<ImgBuffer*>(new GenericHalf(2, 2, 1.0f, static_cast<uint16_t*>(lent)))
             : new GenericFloat(2, 2, 1.0f, static_cast<float*>(lent)));
    view->SetOwner(lender);
    view->MakePrivate();
    void* own;
    view->GetPixelAccess(nullptr, &own, nullptr);
    EXPECT_NE(own, lent);
    EXPECT_EQ(view->Owner(), half ? lender : nullptr);
  }
}

TEST(PixelBuffersTest, OversizedBuffersAreRefusedNotAllocatedShort) {
  struct Case {
    const char* what;
    std::function<ImgBuffer*()> make;
  };
  // Worked sizes: 0x30000000 x 3 samples is past 31 bits in one row. 65536 float pixels per row
  // need 786432 bytes, and 65536 rows of them go far past 31 bits. 65536 x 65537 grey bytes is
  // 2^32 + 65536, which a 32-bit product wraps to 65536. A negative width or height is refused
  // too.
  const Case cases[] = {
      {"stride past 31 bits", [] { return new Generic24(0x30000000, 1, nullptr); }},
      {"rows times stride past 31 bits", [] { return new GenericFloat(65536, 65536, 1, nullptr); }},
      {"32-bit product wraps to a small size", [] { return new Mono24(65536, 65537, nullptr); }},
      {"negative width", [] { return new Mono48(-4, 4, nullptr); }},
      {"negative height", [] { return new MonoHalf(4, -4, 1, nullptr); }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ImgBuffer> image(c.make());
    // pixels starts non-null, so the check proves that the refused buffer reports null.
    void* pixels = reinterpret_cast<void*>(1);
    image->GetPixelAccess(nullptr, &pixels, nullptr);
    EXPECT_EQ(pixels, nullptr) << c.what;
    // An overflowed size must not surface as a negative byte charge.
    EXPECT_GE(image->PixelBytes(), 0) << c.what;
  }
}

}  // namespace
}  // namespace molt
