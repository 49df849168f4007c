// Buffer creation by depth, by likeness and as views of another buffer's samples.
#include "imaging/buffers/buffer_create.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "imaging/buffers/colour_buffers.h"
#include "imaging/buffers/field_buffer.h"
#include "imaging/buffers/grey_buffers.h"
#include "imaging/buffers/half_buffers.h"
#include "imaging/buffers/img_capsule.h"
#include "imaging/buffers/placeholder_buffers.h"

namespace molt {
namespace {

// True only when the dynamic type is exactly T, so a subclass of T fails; a null buffer also gives
// false.
template <class T>
bool Is(const ImgBuffer* b) {
  return b && typeid(*b) == typeid(T);
}

TEST(BufferCreateTest, ByDepth) {
  struct Case {
    int32_t mode, src;
    bool (*is)(const ImgBuffer*);
  };
  // Each row is {mode, src, expected class}. The class follows mode, except that mode -1 chooses
  // by src: 3 gives GenericFloat, 1 gives Generic48 and -1 gives Generic24. Modes 7 and 100 still
  // give a class, Generic24 and GenericHalf, and src is kept as SourceDepth in every row.
  const Case cases[] = {
      {-1, 3, Is<GenericFloat>}, {0, 3, Is<Generic24>},   {7, 1, Is<Generic24>},
      {-1, 1, Is<Generic48>},    {2, 0, Is<GenericHalf>}, {100, 0, Is<GenericHalf>},
      {-1, -1, Is<Generic24>},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ImgBuffer> b(NewImgBufferOfDepth(8, 4, c.mode, c.src));
    EXPECT_TRUE(c.is(b.get())) << c.mode << " " << c.src << " " << typeid(*b).name();
    EXPECT_EQ(b->SourceDepth(), c.src);
    EXPECT_EQ(b->WhiteScale(), 1.0f);
  }
}

TEST(BufferCreateTest, FailedAllocationGivesAnEmptyOfTheSize) {
  // 40000 x 40000 pixels of three 4-byte floats would be about 19.2e9 bytes. The factory returns
  // an EmptyImgBuffer that keeps the requested width but gives no pixel access.
  std::unique_ptr<ImgBuffer> b(NewGenericFloatOrEmpty(40000, 40000, 1.0f, nullptr));
  EXPECT_TRUE(Is<EmptyImgBuffer>(b.get()));
  EXPECT_EQ(b->Wid(), 40000);
  EXPECT_EQ(b->GetPixelAccess(nullptr, nullptr, nullptr), 0);
  // The depth factory falls back the same way and still records the source depth it was given.
  std::unique_ptr<ImgBuffer> depth(NewImgBufferOfDepth(70000, 70000, 1, 1));
  EXPECT_TRUE(Is<EmptyImgBuffer>(depth.get()));
  EXPECT_EQ(depth->SourceDepth(), 1);
}

TEST(BufferCreateTest, LikeAnotherBuffer) {
  MonoHalf like(2, 2, 4.0f, nullptr);
  like.SetMeta("a", "1");
  like.SetSourceDepth(2);
  like.SetAlphaMode(1);
  // NewImgBufferLike copies the class, the white scale and the metadata of the model. Source depth
  // and alpha mode come back as the fresh-buffer defaults -1 and 0.
  std::unique_ptr<ImgBuffer> b(NewImgBufferLike(6, 5, &like));
  EXPECT_TRUE(Is<MonoHalf>(b.get()));
  EXPECT_EQ(b->WhiteScale(), 4.0f);
  EXPECT_STREQ(b->MetaValue("a"), "1");
  EXPECT_EQ(b->SourceDepth(), -1);
  EXPECT_EQ(b->AlphaMode(), 0);
  EXPECT_EQ(b->Wid(), 6);

  Generic48 g48(1, 1, nullptr);
  MonoFloat mf(1, 1, 0.5f, nullptr);
  Mono24 m24(1, 1, nullptr);
  EXPECT_TRUE(Is<Generic48>(std::unique_ptr<ImgBuffer>(NewImgBufferLike(1, 1, &g48)).get()));
  std::unique_ptr<ImgBuffer> f(NewImgBufferLike(1, 1, &mf));
  EXPECT_TRUE(Is<MonoFloat>(f.get()));
  EXPECT_EQ(f->WhiteScale(), 0.5f);
  EXPECT_TRUE(Is<Mono24>(std::unique_ptr<ImgBuffer>(NewImgBufferLike(1, 1, &m24)).get()));
}

TEST(BufferCreateTest, AliasSharesSamplesAndKeepsTheSourceAlive) {
  auto* src = new Generic24(3, 2, nullptr);
  src->AddRef();
  src->SetMeta("iso", "100");
  ImgBuffer* view = NewImgBufferAlias(src);
  ASSERT_TRUE(Is<Generic24>(view));
  EXPECT_EQ(view->Owner(), src);
  EXPECT_EQ(view->SourceDepth(), 0);
  EXPECT_EQ(view->AlphaMode(), -1);
  EXPECT_STREQ(view->MetaValue("iso"), "100");
  EXPECT_EQ(view->DIBBits(), src->DIBBits());  // the same bottom-up rows
  const uint8_t red[3] = {0, 0, 255};
  // The write goes through the view and the read through the source, so the check passes only if
  // both share one sample memory; index 2 of an RGB24 pixel is red.
  view->SetRowRGB24(0, 0, 1, red);
  uint8_t back[3];
  src->GetRowRGB24(0, 0, 1, back);
  EXPECT_EQ(back[2], 255);

  src->Release();  // the view's reference keeps it
  // Once the test's own reference is gone, the remaining count of 1 is the one the view holds as
  // the source's borrower.
  EXPECT_EQ(src->RefCount(), 1);
  src->GetRowRGB24(0, 0, 1, back);
  EXPECT_EQ(back[2], 255);
  delete view;  // takes the source with it (checked by the sanitizer runs)
}

TEST(BufferCreateTest, AliasOfEachKind) {
  // One source each of half, float and 16-bit grey storage, each given an alpha plane so the view
  // can be checked to share it.
  ImgBuffer* sources[] = {new GenericHalf(2, 2, 3.0f, nullptr), new MonoFloat(2, 2, 0.25f, nullptr),
                          new Mono48(2, 2, nullptr)};
  for (ImgBuffer* src : sources) {
    src->AddRef();
    src->SetAlphaMode(1);
    {
      std::unique_ptr<ImgBuffer> view(NewImgBufferAlias(src));
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(typeid(*view), typeid(*src));
      EXPECT_EQ(view->WhiteScale(), src->WhiteScale());
      EXPECT_EQ(view->AlphaPlane(), src->AlphaPlane());
      // The test's AddRef plus the view's reference; the count drops back to 1 when the view is
      // destroyed at the end of the block.
      EXPECT_EQ(src->RefCount(), 2);
    }
    src->Release();
  }
}

// None of these exposes its samples directly: an empty buffer, a capsule and a field buffer all
// make NewImgBufferAlias return null, as does a null source.
TEST(BufferCreateTest, NoAliasWithoutDirectAccess) {
  EmptyImgBuffer empty(2, 2);
  ImgCapsule capsule(new Generic24(1, 1, nullptr), 2, 2, 0, 0);
  FieldBuffer field(new Generic24(2, 1, nullptr), 0, 2, 2);
  EXPECT_EQ(NewImgBufferAlias(nullptr), nullptr);
  EXPECT_EQ(NewImgBufferAlias(&empty), nullptr);
  EXPECT_EQ(NewImgBufferAlias(&capsule), nullptr);
  EXPECT_EQ(NewImgBufferAlias(&field), nullptr);
}

}  // namespace
}  // namespace molt
