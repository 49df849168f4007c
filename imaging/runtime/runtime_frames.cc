// A shot runtime's frames: fetching, direct source reads, read-ahead, working images and
// display bitmaps; see shot_runtime.h.
#include "foundation/check.h"
#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/fetch/frame_processor.h"
#include "imaging/shot_runtime.h"
#include "scene/pref_globals.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_values.h"

namespace molt {

FetchRequest ShotRuntime::Request(int32_t frame, int32_t stage) const {
  return FetchRequest(shots_, shot_, frame, stage);
}

// The result is never null when there is no fetcher or the fetcher returns nothing, because an
// empty placeholder stands in. Under raw caching, late processing may still return null, which
// FrameOrEmpty covers.
ImgBuffer* ShotRuntime::FetchFrame(int32_t frame, int32_t interactive) {
  ImgBuffer* image = nullptr;
  if (fetcher_) image = fetcher_->Get(Request(frame, EARLY_STAGE));
  if (!image) return new EmptyImgBuffer(kDefaultWidth, kDefaultHeight);
  if (!Cached().raw_cache.load()) return image;
  // Raw caching: the cache holds early-stage images; the late stage is applied to each one
  // handed out, leaving the cached image intact.
  ImgBuffer* result = ProcessFrame(Request(frame, LATE_STAGE), interactive, image, 1, 0);
  // The processed image is stamped with the working frame and the source depth of the early image.
  if (result) {
    result->frame = frame;
    result->SetSourceDepth(image->SourceDepth());
  }
  // When processing returned the same buffer, its reference passes on to the caller; otherwise the
  // early image's reference is dropped here.
  if (result != image) image->Release();
  return result;
}

// Goes through the fetcher's direct read when there is one, otherwise straight to the reader, with
// the same parameters both ways. The result is null without a reader.
ImgBuffer* ShotRuntime::ReadSourceFrame(int32_t index) {
  if (!reader_) return nullptr;
  const FrameReadParams params = {0, ShotInt(SHOT_16BITSRC, 0),
                                  SafeStoreDouble(*scene_, 0, SHOT, shot_, SHOT_RANGEADJ)};
  if (fetcher_) return fetcher_->ReadDirect(index, params);
  return reader_->ReadFrame(index, params);
}

bool ShotRuntime::QueueDemand(int32_t frame) {
  // Both queue calls return false when there is no fetcher, which the playback walk counts as a
  // newly queued miss.
  return fetcher_ && fetcher_->QueueDemand(Request(frame, EARLY_STAGE));
}

bool ShotRuntime::QueuePrefetch(int32_t frame) {
  return fetcher_ && fetcher_->QueuePrefetch(Request(frame, EARLY_STAGE));
}

namespace {

// The frame for a builder: FetchFrame's image, or an empty one when late processing gave none.
ImgBuffer* FrameOrEmpty(ShotRuntime& runtime, int32_t frame) {
  ImgBuffer* image = runtime.FetchFrame(frame, 0);
  return image ? image
               : new EmptyImgBuffer(ShotRuntime::kDefaultWidth, ShotRuntime::kDefaultHeight);
}

}  // namespace

// Each builder gets the shot's interlace mode and releases the fetched reference once its output
// is built, so the caller owns only the returned image.
std::unique_ptr<RGB16Image> ShotRuntime::RGB16WorkImage(int32_t frame, const ImgRect* window) {
  ImgBuffer* image = FrameOrEmpty(*this, frame);
  auto out = MakeRGB16Image(*image, frame, ShotInt(SHOT_INTLC, 0), window);
  image->Release();
  return out;
}

std::unique_ptr<Grey16Image> ShotRuntime::GreyWorkImage(int32_t frame,
                                                        std::unique_ptr<Grey16Image> reuse) {
  ImgBuffer* image = FrameOrEmpty(*this, frame);
  auto out = MakeGreyImage(*image, frame, ShotInt(SHOT_INTLC, 0), std::move(reuse));
  image->Release();
  return out;
}

std::unique_ptr<RGB8Image> ShotRuntime::RGB8WorkImage(int32_t frame, const ImgRect* window,
                                                      std::unique_ptr<RGB8Image> reuse) {
  ImgBuffer* image = FrameOrEmpty(*this, frame);
  auto out = MakeRGB8Image(*image, frame, ShotInt(SHOT_INTLC, 0), window, std::move(reuse));
  image->Release();
  return out;
}

// The bitmap is filled by MakeDIB24 from a buffer that is never null, so a missing frame still
// yields a default-size bitmap.
void ShotRuntime::GetDIB(int32_t frame, DisplayBitmap* out) {
  ImgBuffer* image = FrameOrEmpty(*this, frame);
  MakeDIB24(*image, frame, ShotInt(SHOT_INTLC, 0), out);
  image->Release();
}

void ShotRuntime::GetDIB32(int32_t frame, int32_t flags, DisplayBitmap* out) {
  ImgBuffer* image = FrameOrEmpty(*this, frame);
  MakeDIB32(*image, frame, ShotInt(SHOT_INTLC, 0), flags, out);
  image->Release();
}

}  // namespace molt
