// Playback prefetch and the sequential read-ahead window over test sequences.
#include "imaging/runtime/playback_prefetch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "imaging/frame_cache_budget.h"
#include "imaging/test_support/failed_checks.h"
#include "imaging/test_support/sequence_shots.h"

namespace molt {
namespace {

using namespace std::chrono_literals;
constexpr int64_t kFrameBytes = 64 * 32 * 3 * 2;

// Holds the reads of one frame until opened.
class ReadGate {
 public:
  explicit ReadGate(int32_t frame) : frame_(frame) {}
  void Hold(int32_t index) {
    if (index != frame_) return;
    std::unique_lock<std::mutex> lock(mu_);
    held_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  void WaitHeld() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return held_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  int32_t frame_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false, open_ = false;
};

class PlaybackPrefetchTest : public SequenceShotsTest {
 protected:
  ~PlaybackPrefetchTest() override { Spec().before_read = nullptr; }

  void WaitIdle(int32_t shot) {
    Fetcher* fetcher = table_.At(shot)->fetcher();
    for (int i = 0; i < 10000 && fetcher->PendingCount() > 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(fetcher->PendingCount(), 0);
  }
  PlaybackState Playing(int32_t frame, double direction = 1) {
    PlaybackState state;
    state.current_frame = frame;
    state.play_start = 0;
    state.play_end = 9;
    state.playing = true;
    state.direction = direction;
    return state;
  }
};

TEST_F(PlaybackPrefetchTest, AtMostTheRateIsQueuedPerTickWithDemandPriorityFirst) {
  ReadGate gate(0);
  Spec().before_read = [&](int32_t n) { gate.Hold(n); };
  AddShot(1, MakeSequence("rate", 200), 0, 199);
  table_.Rebuild(scene_);
  PlaybackState state = Playing(0);
  state.play_end = 199;
  PlaybackPrefetch(scene_, table_, state);
  gate.WaitHeld();
  // 24 fps: 24 reads queued this tick (the first one is being read).
  EXPECT_EQ(table_.At(0)->fetcher()->PendingCount(), 24);
  PlaybackPrefetch(scene_, table_, state);  // the same frames again: nothing new
  EXPECT_EQ(table_.At(0)->fetcher()->PendingCount(), 24);
  gate.Open();
  WaitIdle(0);
  CountingReader* reader = ReaderOf(0);
  for (int32_t n = 0; n < 24; ++n) EXPECT_EQ(reader->Reads(n), 1) << n;
  EXPECT_EQ(reader->Reads(24), 0);
}

TEST_F(PlaybackPrefetchTest, ATenFrameShotDemandsHalfItsRangeAndPrefetchesTheRest) {
  ReadGate gate(7);
  Spec().before_read = [&](int32_t n) { gate.Hold(n); };
  AddShot(1, MakeSequence("ten", 10), 0, 9);
  table_.Rebuild(scene_);
  // Room for five and a half frames: the prefetches find no room for four more frames once
  // the five demanded ones are cached.
  ScopedCacheBudget budget(5 * kFrameBytes + kFrameBytes / 2);
  PlaybackState state = Playing(7);
  state.playing = false;
  PlaybackPrefetch(scene_, table_, state);
  gate.WaitHeld();
  gate.Open();
  WaitIdle(0);
  CountingReader* reader = ReaderOf(0);
  for (int32_t n : {7, 8, 9, 0, 1}) EXPECT_EQ(reader->Reads(n), 1) << n;  // demand
  for (int32_t n : {2, 3, 4, 5, 6}) EXPECT_EQ(reader->Reads(n), 0) << n;  // dropped prefetches
}

TEST_F(PlaybackPrefetchTest, PlayingBackwardsWrapsFromTheRangesFirstFrameToItsLast) {
  ReadGate gate(10);
  Spec().before_read = [&](int32_t n) { gate.Hold(n); };
  AddShot(1, MakeSequence("back", 100), 0, 99);
  table_.Rebuild(scene_);
  PlaybackState state = Playing(10, -1);
  state.play_start = 10;
  state.play_end = 19;
  PlaybackPrefetch(scene_, table_, state);
  gate.WaitHeld();
  gate.Open();
  WaitIdle(0);
  EXPECT_EQ(ReaderOf(0)->Order(), (std::vector<int32_t>{10, 19, 18, 17, 16, 15, 14, 13, 12, 11}));
}

TEST_F(PlaybackPrefetchTest, AFullCacheQueuesNothingButTheTimeBarStillRedraws) {
  AddShot(1, MakeSequence("full", 30), 0, 29);
  table_.Rebuild(scene_);
  ScopedCacheBudget budget(3 * kFrameBytes + kFrameBytes / 10);  // 3 frames are above 95 %
  for (int32_t n = 0; n < 3; ++n) table_.FetchFrame(0, n, 0)->Release();
  EXPECT_TRUE(PlaybackPrefetch(scene_, table_, Playing(3)));   // the cache changed
  EXPECT_FALSE(PlaybackPrefetch(scene_, table_, Playing(3)));  // and now it has not
  EXPECT_EQ(table_.At(0)->fetcher()->PendingCount(), 0);
  EXPECT_EQ(ReaderOf(0)->TotalReads(), 3);
}

TEST_F(PlaybackPrefetchTest, NothingHappensWhileTheConditionsForbidIt) {
  AddShot(1, MakeSequence("quiet", 30), 0, 29);
  table_.Rebuild(scene_);
  PlaybackState base = Playing(0);
  PlaybackState cases[5] = {base, base, base, base, base};
  cases[0].prefetch_enabled = false;
  cases[1].disable_count = 1;
  cases[2].window_enabled = false;
  cases[3].undo_holding = true;
  cases[4].shot = 7;  // no such shot
  for (const PlaybackState& state : cases) EXPECT_FALSE(PlaybackPrefetch(scene_, table_, state));
  RaiseFrameCachePressure();
  EXPECT_FALSE(PlaybackPrefetch(scene_, table_, base));
  ResetFrameCachePressure();
  EXPECT_EQ(ReaderOf(0)->TotalReads(), 0);
  // Raising and lowering the disable count, and the checks at its limits.
  FailedChecks checks;
  PrefetchDisableCount count;
  for (int i = 0; i < 100; ++i) count.Raise(table_, 0);
  EXPECT_EQ(count.count(), 99);
  for (int i = 0; i < 100; ++i) count.Lower();
  EXPECT_EQ(count.count(), 0);
  EXPECT_EQ(checks.Take(), (std::vector<std::string>{"prefetch_disable_count < 100",
                                                     "prefetch_disable_count >= 0"}));
}

TEST_F(PlaybackPrefetchTest, SequentialWindowsKeepFramesQueuedAhead) {
  AddShot(1, MakeSequence("seq", 20), 0, 19);
  AddShot(2, MakeSequence("long", 100), 0, 99);
  table_.Rebuild(scene_);
  EXPECT_EQ(SequentialPrefetch(table_, 0, 0, 4).window(), 0);  // round(4.0) is below 6
  EXPECT_EQ(SequentialPrefetch(table_, 1, 0, 99).window(), 60);
  SequentialPrefetch window(table_, 0, 0, 9);  // window 8: frames 0..7 queued
  ASSERT_EQ(window.window(), 8);
  WaitIdle(0);
  CountingReader* reader = ReaderOf(0);
  EXPECT_EQ(reader->TotalReads(), 8);
  window.FrameDone(1);  // frame 0 is not done yet: the window stays
  WaitIdle(0);
  EXPECT_EQ(reader->Reads(8), 0);
  window.FrameDone(0);  // 0 and 1 done: 8 and 9 are queued
  WaitIdle(0);
  EXPECT_EQ(reader->Reads(8), 1);
  EXPECT_EQ(reader->Reads(9), 1);
  EXPECT_EQ(reader->TotalReads(), 10);
}

TEST_F(PlaybackPrefetchTest, SequentialWindowsOnInterlacedShotsQueueOneFieldOfEachFrame) {
  AddShot(1, MakeSequence("fields", 60), 0, 99, 1);  // working frames 0..99: 50 source frames
  table_.Rebuild(scene_);
  SequentialPrefetch window(table_, 0, 0, 99);  // queues working frames 0..59
  ASSERT_EQ(window.window(), 60);
  WaitIdle(0);
  CountingReader* reader = ReaderOf(0);
  EXPECT_EQ(reader->Reads(29), 1);
  window.FrameDone(0);  // the frame a window ahead, 60, is even: walking forward skips it
  WaitIdle(0);
  EXPECT_EQ(reader->Reads(30), 0);
  window.FrameDone(1);  // 61 is odd: source frame 30 is queued
  WaitIdle(0);
  EXPECT_EQ(reader->Reads(30), 1);
}

}  // namespace
}  // namespace molt
