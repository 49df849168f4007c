// Shot runtimes shared by tracking-like threads (frames, working images, bitmaps, tracking
// images) while the main thread runs playback prefetch ticks and a sequential pass reports
// frames: run under ThreadSanitizer by the TSan stage.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "imaging/runtime/playback_prefetch.h"
#include "imaging/test_support/sequence_shots.h"

namespace molt {
namespace {

using RuntimeStressTest = SequenceShotsTest;

TEST_F(RuntimeStressTest, ShotsSharedByManyThreads) {
  // Shot 3 gets field mode 1, as in the interlaced facts test, so it has two working frames per
  // source file and case 0 must divide by FieldsPerFrame.
  constexpr int32_t kShotCount = 4, kFrames = 30;
  for (int32_t s = 0; s < kShotCount; ++s)
    AddShot(100 + s, MakeSequence("stress" + std::to_string(s), kFrames), 0, kFrames - 1,
            s == 3 ? 1 : 0);
  table_.Rebuild(scene_);
  // Room for 25 frames of the 64x32 16-bit test reader, fewer than the four shots hold, so
  // eviction runs while the threads read.
  ScopedCacheBudget budget(25 * 64 * 32 * 3 * 2);
  std::atomic<int32_t> wrong{0};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      // Seeded by the thread index, so each thread's mix of shots, frames and calls repeats from
      // run to run.
      std::mt19937 rng(t);
      for (int32_t i = 0; i < 60; ++i) {
        const int32_t shot = static_cast<int32_t>(rng() % kShotCount);
        const int32_t frame = static_cast<int32_t>(rng() % kFrames);
        ShotRuntime* runtime = table_.At(shot);
        switch (rng() % 4) {
          case 0: {
            ImgBuffer* image = runtime->FetchFrame(frame, 0);
            uint16_t px[4];
            image->GetRowRGBA64(0, 0, 1, px);
            // For shot 3, working frame 7 is source frame 3; the other shots map working frames to
            // source frames one to one.
            const int32_t source = frame / runtime->FieldsPerFrame();
            if (px[0] != CountingReader::Value(source)) wrong.fetch_add(1);
            image->Release();
            break;
          }
          case 1: {
            const ImgRect window = {4, 4, 20, 12};
            auto image = table_.GetTrackImage(shot, frame, window, 0, 0, nullptr);
            // The window {4, 4, 20, 12} is 16 pixels wide.
            if (image->width != 16) wrong.fetch_add(1);
            break;
          }
          case 2: {
            auto grey = runtime->GreyWorkImage(frame, nullptr);
            if (grey->width != 64) wrong.fetch_add(1);
            break;
          }
          default: {
            DisplayBitmap dib;
            runtime->GetDIB32(frame, kDibWindowsOrder, &dib);
            if (dib.header.biWidth != 64) wrong.fetch_add(1);
          }
        }
      }
    });
  }
  // The reporter marks frames of shot 0 done from its own thread, racing the workers and the
  // playback ticks below.
  SequentialPrefetch pass(table_, 0, 0, kFrames - 1);
  std::thread reporter([&] {
    for (int32_t n = 0; n < kFrames; ++n) pass.FrameDone(n);
  });
  PlaybackState state;
  state.play_end = kFrames - 1;
  state.playing = true;
  // Each tick moves playback to another shot and reads its cache presence; nothing here is
  // checked, because only the concurrent access matters.
  for (int32_t tick = 0; tick < 20; ++tick) {
    state.shot = tick % kShotCount;
    state.current_frame = tick;
    PlaybackPrefetch(scene_, table_, state);
    std::vector<uint8_t> presence;
    table_.CachePresence(state.shot, &presence);
  }
  // Every thread is joined before the count is read, so each mismatch has been counted.
  for (auto& thread : threads) thread.join();
  reporter.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace molt
