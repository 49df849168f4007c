// Shot runtimes over numbered sequences: frames delivered in order with read-ahead under a
// budget smaller than the sequence, the facts of a shot, keeping runtimes through rebuilds,
// missing footage, cache checks after setting changes and the disk-cache status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "imaging/buffers/placeholder_buffers.h"
#include "imaging/frame_cache_budget.h"
#include "imaging/readers/disk_cache_seam.h"
#include "imaging/runtime/playback_prefetch.h"
#include "imaging/test_support/failed_checks.h"
#include "imaging/test_support/sequence_shots.h"

namespace molt {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
constexpr int64_t kFrameBytes = 64 * 32 * 3 * 2;  // a 16-bit frame of the test reader

using ShotRuntimeFramesTest = SequenceShotsTest;

TEST_F(ShotRuntimeFramesTest, ASequenceIsDeliveredInOrderWithReadAheadUnderASmallBudget) {
  const std::string first = MakeSequence("walk", 200);
  AddShot(1, first, 0, 199);
  // Room for 130 of the 200 frames. The read-ahead window is 60 frames; with more frames
  // behind the walk than ahead of it, eviction takes the frames already walked.
  ScopedCacheBudget budget(130 * kFrameBytes + kFrameBytes / 2);
  table_.Rebuild(scene_);
  ShotRuntime* runtime = table_.At(0);
  ASSERT_NE(ReaderOf(0), nullptr);
  {
    Lock lock(FrameCacheMutex());
    ResetFrameCacheBytesPeak();
  }
  SequentialPrefetch ahead(table_, 0, 0, 199);
  ASSERT_EQ(ahead.window(), 60);
  for (int32_t n = 0; n < 200; ++n) {
    // Every frame is on its way (cached, queued with priority or being read) before it is
    // asked for.
    EXPECT_TRUE(runtime->QueuePrefetch(n)) << n;
    ImgBuffer* image = runtime->FetchFrame(n, 0);
    EXPECT_EQ(Sample(image), CountingReader::Value(n)) << n;
    image->Release();
    ahead.FrameDone(n);
  }
  CountingReader* reader = ReaderOf(0);
  for (int32_t n = 0; n < 200; ++n) EXPECT_EQ(reader->Reads(n), 1) << n;
  Lock lock(FrameCacheMutex());
  EXPECT_LE(FrameCacheBytesPeak(), FrameCacheBudget());
  EXPECT_LT(FrameCacheBudget(), 200 * kFrameBytes);
}

TEST_F(ShotRuntimeFramesTest, FactsOfAnInterlacedSequence) {
  Spec().first_number = 1;
  const std::string first = MakeSequence("facts", 12);
  AddShot(1, first, 0, 23, 1);  // field mode 1: two working frames per file
  table_.Rebuild(scene_);
  ShotRuntime* runtime = table_.At(0);
  EXPECT_EQ(runtime->FieldsPerFrame(), 2);
  EXPECT_EQ(runtime->FrameCount(), 24);
  EXPECT_EQ(runtime->ReaderFrameCount(), 12);
  EXPECT_EQ(runtime->StoredFrameCount(), 48);  // SHOT_FRAMECNT 24 x 2
  EXPECT_EQ(runtime->FirstFileNumber(), 2);
  EXPECT_EQ(table_.ReaderWidth(0), 64);
  EXPECT_EQ(table_.ReaderWidth(5), 0);     // no such shot
  char* name = runtime->FrameFileName(7);  // source frame 3
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "img.0004.tst");
  std::free(name);
  EXPECT_EQ(runtime->FrameFileName(24), nullptr);
  EXPECT_EQ(runtime->FrameFileName(-2), nullptr);
  int32_t w, h;
  runtime->FrameSize(&w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  double region[4];
  runtime->ValidRegion(0, region);
  EXPECT_DOUBLE_EQ(region[0], 0.5 * 2 / 64 - 1);
  EXPECT_DOUBLE_EQ(region[3], 31.5 * 2 / 32 - 1);
  // Working frames 2k and 2k + 1 are the same source frame, read once.
  ImgBuffer* a = runtime->FetchFrame(6, 0);
  ImgBuffer* b = runtime->FetchFrame(7, 0);
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  EXPECT_EQ(ReaderOf(0)->Reads(3), 1);
  EXPECT_DOUBLE_EQ(table_.PixelAspect(0), 1.7778 * 32 / 64);
}

TEST_F(ShotRuntimeFramesTest, RebuildsKeepRuntimesOfUnchangedFootage) {
  const std::string a = MakeSequence("a", 5);
  const std::string b = MakeSequence("b", 5);
  AddShot(10, a, 0, 4);
  AddShot(20, b, 0, 4);
  AddShot(30, "", 0, 9);  // no footage
  table_.Rebuild(scene_);
  ShotRuntime* ra = table_.At(0);
  ShotRuntime* rb = table_.At(1);
  ShotRuntime* none = table_.At(2);
  EXPECT_EQ(none->reader()->TypeCode(), kNullReaderType);
  ImgBuffer* cached = ra->FetchFrame(2, 0);
  cached->Release();
  // Reorder the two shots with footage: both runtimes (and the cache) stay, renumbered.
  SetStoreId(scene_, 20, SHOT, 0, kShotUidAttr);
  SetStoreText(scene_, b.c_str(), SHOT, 0, SHOT_NAME);
  SetStoreId(scene_, 10, SHOT, 1, kShotUidAttr);
  SetStoreText(scene_, a.c_str(), SHOT, 1, SHOT_NAME);
  table_.Rebuild(scene_);
  EXPECT_EQ(table_.At(0), rb);
  EXPECT_EQ(table_.At(1), ra);
  EXPECT_EQ(ra->shot(), 1);
  EXPECT_EQ(table_.At(2), none);  // nothing on disk to have changed
  ImgBuffer* again = table_.FetchFrame(1, 2, 0);
  EXPECT_EQ(again, cached);
  again->Release();
  // Changing a shot's footage gives it a new runtime on the new footage.
  SetStoreText(scene_, a.c_str(), SHOT, 0, SHOT_NAME);
  table_.Rebuild(scene_);
  EXPECT_NE(table_.At(0), rb);
  EXPECT_STREQ(table_.At(0)->footage_name().Text(), a.c_str());
  // Reopening starts over with an empty cache.
  table_.ReopenShot(1);
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(table_.At(1)->fetcher()->cache().count(), 0);
}

// Reopening a shot whose fetcher is still reading: the old reader may only go once the old
// fetcher's workers are done with it.
TEST_F(ShotRuntimeFramesTest, ReopeningWhileReadsAreInFlightWaitsForThem) {
  Spec().cost = std::chrono::milliseconds(2);
  const std::string first = MakeSequence("busy", 30);
  AddShot(1, first, 0, 29);
  table_.Rebuild(scene_);
  for (int round = 0; round < 3; ++round) {
    for (int32_t n = 0; n < 30; ++n) table_.At(0)->QueueDemand(n);
    // The footage changed on disk, so the old reader is destroyed, not kept for reuse.
    TempFolder::SetTime(first, 1000000 + round);
    table_.At(0)->Open(StringBuf(first.c_str()), StringBuf());  // the shot set-up's reopen
    for (int32_t n = 0; n < 30; ++n) table_.At(0)->QueueDemand(n);
    table_.ReopenShot(0);
  }
  Spec().cost = std::chrono::milliseconds(0);
}

TEST_F(ShotRuntimeFramesTest, MissingFootageKeepsTheShotsSavedSize) {
  AddShot(1, folder_.File("gone/clip.mov"), 0, 249);
  SetStoreInt(scene_, 1920, SHOT, 0, kShotSavedWidthAttr);
  SetStoreInt(scene_, 1080, SHOT, 0, kShotSavedHeightAttr);
  SetStoreDouble(scene_, 1.777, SHOT, 0, SHOT_REFASP);
  SetStoreInt(scene_, 250, SHOT, 0, SHOT_FRAMECNT);
  prefs_.SetInt(kKeepMissingRezPref, 1);
  Reader* reader = OpenShotReader(scene_, 0, StringBuf(folder_.File("gone/clip.mov").c_str()));
  EXPECT_EQ(reader->TypeCode(), kEmptyReaderType);
  StringBuf name;
  reader->GetName(&name);
  EXPECT_STREQ(name.Text(), "empty_shot_1920_1080_1.777_250_24");
  EXPECT_EQ(reader->Width(), 1920);
  EXPECT_EQ(reader->FrameCount(), 250);
  EXPECT_EQ(reader->FrameRate(), 24);
  ReleaseReader(reader);
  // Without the preference the shot has no footage at all; every frame is an empty image.
  prefs_.SetInt(kKeepMissingRezPref, 0);
  table_.Rebuild(scene_);
  EXPECT_EQ(table_.At(0)->reader()->TypeCode(), kNullReaderType);
  ImgBuffer* frame = table_.FetchFrame(0, 3, 0);
  EXPECT_NE(dynamic_cast<EmptyImgBuffer*>(frame), nullptr);
  frame->Release();
}

TEST_F(ShotRuntimeFramesTest, ChangedSettingsInvalidateCachedFrames) {
  const std::string first = MakeSequence("check", 10);
  AddShot(1, first, 0, 9);
  table_.Rebuild(scene_);
  for (int32_t n = 0; n < 10; ++n) table_.FetchFrame(0, n, 0)->Release();
  EXPECT_EQ(table_.CheckCachedFrames(0, false), 0);
  // A shorter range leaves frames 6..9 outside it.
  SetStoreInt(scene_, 5, SHOT, 0, SHOT_END);
  EXPECT_EQ(table_.CheckCachedFrames(0, false), 4);
  // Another processing depth makes every cached frame stale; evicting removes them.
  SetStoreInt(scene_, 3, SHOT, 0, SHOT_16BITSRC);
  EXPECT_EQ(table_.CheckCachedFrames(0, true), 10);
  EXPECT_EQ(table_.At(0)->fetcher()->frame_count(), 6);
  Lock lock(FrameCacheMutex());
  EXPECT_EQ(table_.At(0)->fetcher()->cache().count(), 0);
}

TEST_F(ShotRuntimeFramesTest, RawCachingAppliesTheLateStageToEachFrameHandedOut) {
  const std::string first = MakeSequence("raw", 4);
  AddShot(1, first, 0, 3);
  prefs_.SetInt(381, 1);
  CachePreferenceGlobals();
  table_.Rebuild(scene_);
  ImgBuffer* image = table_.FetchFrame(0, 2, 0);
  EXPECT_EQ(Sample(image), CountingReader::Value(2));
  EXPECT_EQ(image->frame, 2);
  image->Release();
  prefs_.SetInt(381, 0);
  CachePreferenceGlobals();
}

TEST_F(ShotRuntimeFramesTest, DirectSourceReadsAndMetadata) {
  const std::string first = MakeSequence("direct", 4);
  AddShot(1, first, 0, 3);
  table_.Rebuild(scene_);
  ImgBuffer* source = table_.At(0)->ReadSourceFrame(3);
  EXPECT_EQ(Sample(source), CountingReader::Value(3));
  source->Release();
  ImgBuffer* cached = table_.FetchFrame(0, 3, 0);  // the direct read did not fill the cache
  cached->Release();
  EXPECT_EQ(ReaderOf(0)->Reads(3), 2);
  EXPECT_EQ(table_.FrameMetaCount(0, 3), 0);
  StringBuf value("stale");
  table_.FrameMetaValue(0, 3, "exposure", &value);
  EXPECT_TRUE(value.Empty());
}

// A disk-cache reader for the status text: 100 flags of which 25 are set.
class FakeDiskCacheReader : public CountingReader {
 public:
  FakeDiskCacheReader() : CountingReader(CountingReaderSpec{}) {}
  int32_t TypeCode() const override { return kBaffReaderType; }
  std::vector<bool> flags;
};

TEST_F(ShotRuntimeFramesTest, DiskCacheStatusTellsHowMuchIsOnDisk) {
  static const DiskCacheServices services = {
      [](Reader* source, const StringBuf&) -> Reader* {
        delete source;
        auto* cache = new FakeDiskCacheReader;
        cache->flags.assign(100, false);
        for (int32_t i = 0; i < 25; ++i) cache->flags[i < 20 ? 10 + i : 80 + i - 20] = true;
        return cache;
      },
      [](const Reader& r) {
        return static_cast<int32_t>(static_cast<const FakeDiskCacheReader&>(r).flags.size());
      },
      [](const Reader& r, int32_t i) {
        return bool(static_cast<const FakeDiskCacheReader&>(r).flags[i]);
      },
      [](const Reader&) { return int64_t{3} << 29; },  // 1.5 GB
      [](Reader& r) {
        auto& flags = static_cast<FakeDiskCacheReader&>(r).flags;
        flags.assign(flags.size(), false);
      }};
  const std::string first = MakeSequence("disk", 4);
  AddShot(1, first, 0, 49);  // active range: 50 frames, 20 of the 25 flags inside
  SetDiskCacheServices(&services);
  table_.Rebuild(scene_);
  StringBuf text;
  ASSERT_TRUE(table_.DiskCacheStatus(0, &text));
  EXPECT_STREQ(text.Text(), "1.5 GB disk cache, 25.0% loaded\r40.0% of the active range");
  table_.ForgetDiskCache(0);
  ASSERT_TRUE(table_.DiskCacheStatus(0, &text));
  EXPECT_STREQ(text.Text(), "1.5 GB disk cache, 0.0% loaded");
  SetDiskCacheServices(nullptr);
  table_.ReopenShot(0);
  EXPECT_FALSE(table_.DiskCacheStatus(0, &text));  // not a disk-cache reader
}

TEST_F(ShotRuntimeFramesTest, TrackImagesFollowTheShotsResamplingChoice) {
  const std::string first = MakeSequence("track", 3);
  AddShot(1, first, 0, 2);
  table_.Rebuild(scene_);
  FailedChecks checks;
  const ImgRect window = {8, 8, 24, 20};
  const struct {
    int32_t factor, filter, width;
  } cases[] = {{4, 0, 16}, {8, 2, 16}, {4, 3, 16}, {1, 1, 16}, {3, 2, 16}, {16, 0, 16}};
  for (const auto& c : cases) {
    SetStoreInt(scene_, c.factor, SHOT, 0, SHOT_HIREZ);
    SetStoreInt(scene_, c.filter, SHOT, 0, SHOT_SUPVFILT);
    auto image = table_.GetTrackImage(0, 1, window, 0, 0, nullptr);
    ASSERT_EQ(image->width, c.width) << c.factor << " " << c.filter;
    EXPECT_EQ(image->height, 12);
    // A flat frame stays flat at every magnification.
    EXPECT_EQ(image->At(5, 5)[0], CountingReader::Value(1)) << c.factor << " " << c.filter;
  }
  // A filter with a factor the magnifier cannot use gives the plain image: no failed check.
  EXPECT_TRUE(checks.Take().empty());
}

TEST_F(ShotRuntimeFramesTest, DisplayBitmapsOfProgressiveAndInterlacedShots) {
  Spec().eight_bit = true;
  const std::string first = MakeSequence("dib", 3);
  AddShot(1, first, 0, 2);
  AddShot(2, first, 0, 5, 3);
  table_.Rebuild(scene_);
  DisplayBitmap dib;
  // An 8-bit progressive frame is shown from its own pixels.
  ImgBuffer* held = table_.GetDIB(0, 1, &dib);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(dib.bits, held->DIBBits());
  held->Release();
  EXPECT_EQ(table_.GetDIB(1, 1, &dib), nullptr);  // interlaced: converted
  EXPECT_EQ(dib.bits, dib.storage.data());
  EXPECT_EQ(dib.header.biBitCount, 24);
  Spec().eight_bit = false;
}

// What scripts and damaged scenes can ask: frames and windows far outside anything real,
// ranges at the ends of the int range, an unknown interlace mode. Nothing may fail a check,
// allocate absurdly or read outside a frame.
TEST_F(ShotRuntimeFramesTest, OutlandishFramesRangesAndWindowsAreHarmless) {
  AddShot(1, MakeSequence("odd", 4), INT32_MIN, INT32_MAX, 7);
  table_.Rebuild(scene_);
  FailedChecks checks;
  for (int32_t frame : {INT32_MIN, -1, 3, FrameCache::kMaxCachedFrame + 5, INT32_MAX}) {
    ImgBuffer* image = table_.FetchFrame(0, frame, 0);
    ASSERT_NE(image, nullptr) << frame;
    image->Release();
  }
  SetStoreInt(scene_, 4, SHOT, 0, SHOT_HIREZ);
  SetStoreInt(scene_, 2, SHOT, 0, SHOT_SUPVFILT);
  const ImgRect huge = {-5, -5, 1 << 30, 1 << 30};
  auto image = table_.GetTrackImage(0, 1, huge, 0, 0, nullptr);
  EXPECT_EQ(image->width, 0);
  const ImgRect beyond = {100000, 100000, 100016, 100008};
  image = table_.GetTrackImage(0, 1, beyond, 0, 0, nullptr);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->At(3, 3)[0], 0);
  auto plain = table_.At(0)->RGB16WorkImage(1, &huge);
  EXPECT_EQ(plain->width, 0);
  PlaybackState state;
  state.current_frame = INT32_MAX;
  state.play_start = INT32_MAX - 3;
  state.play_end = INT32_MAX;
  state.playing = true;
  PlaybackPrefetch(scene_, table_, state);
  SequentialPrefetch pass(table_, 0, INT32_MIN, INT32_MAX);
  EXPECT_EQ(pass.window(), 60);
  pass.FrameDone(INT32_MIN + 1);
  pass.FrameDone(INT32_MIN);
  EXPECT_EQ(table_.CheckCachedFrames(0, true), 0);
  EXPECT_TRUE(checks.Take().empty());
}

}  // namespace
}  // namespace molt
