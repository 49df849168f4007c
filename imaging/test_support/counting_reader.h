// A footage reader for tests of the frame supply: frames of a fixed size whose pixels tell the
// frame they show (every sample of frame n is 100 x n + 1, 16-bit, or 8-bit when asked), with
// a count of the reads of each frame, an optional read cost (a sleep), frames that cannot be
// read, and the file names of a numbered sequence ("<folder>/img.0001.tst" ...).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "imaging/buffers/buffer_create.h"
#include "imaging/buffers/colour_buffers.h"
#include "imaging/readers/reader.h"
#include "imaging/test_support/synthetic_footage_reader.h"

namespace molt {

struct CountingReaderSpec {
  int32_t width = 64;
  int32_t height = 32;
  int32_t frames = 20;
  int32_t first_number = 1;  // the number of frame 0's file
  bool eight_bit = false;    // Generic24 frames instead of Generic48
  bool thread_safe = true;
  std::chrono::microseconds cost{0};  // time each read takes
  std::set<int32_t> unreadable;       // frames whose reads give nothing
  // Runs at the start of every read (a test may block a read there until it lets it go).
  std::function<void(int32_t index)> before_read;
};

class CountingReader : public SyntheticFootageReader {
 public:
  explicit CountingReader(CountingReaderSpec spec)
      : SyntheticFootageReader(spec.width, spec.height, spec.frames, spec.thread_safe),
        spec_(std::move(spec)) {
    for (auto& count : reads_) count.store(0);
  }

  int32_t FirstFileNumber() const override { return spec_.first_number; }

  char* FrameFileName(int32_t index) const override {
    char text[64];
    std::snprintf(text, sizeof text, "img.%04d.tst", spec_.first_number + index);
    return strdup(text);
  }

  ImgBuffer* ReadFrame(int32_t index, const FrameReadParams&) override {
    const int32_t now = inside_.fetch_add(1) + 1;
    int32_t seen = most_inside_.load();
    while (now > seen && !most_inside_.compare_exchange_weak(seen, now)) {
    }
    if (index >= 0 && index < kCounted) reads_[index].fetch_add(1);
    total_.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(order_lock_);
      order_.push_back(index);
    }
    if (spec_.before_read) spec_.before_read(index);
    if (spec_.cost.count() > 0) std::this_thread::sleep_for(spec_.cost);
    ImgBuffer* image = nullptr;
    if (!spec_.unreadable.count(index)) image = MakeFrame(index);
    inside_.fetch_sub(1);
    return image;
  }

  // The value of every sample of frame n.
  static uint16_t Value(int32_t n) { return static_cast<uint16_t>(100 * n + 1); }

  int32_t Reads(int32_t index) const { return reads_[index].load(); }
  int32_t TotalReads() const { return total_.load(); }
  // The most reads that ran at once.
  int32_t MostAtOnce() const { return most_inside_.load(); }
  CountingReaderSpec& spec() { return spec_; }
  // The frames in the order their reads began.
  std::vector<int32_t> Order() const {
    std::lock_guard<std::mutex> lock(order_lock_);
    return order_;
  }

 private:
  static constexpr int32_t kCounted = 4096;

  ImgBuffer* MakeFrame(int32_t index) const {
    const int32_t w = spec_.width, h = spec_.height;
    ImgBuffer* image =
        spec_.eight_bit ? NewGeneric24OrEmpty(w, h, nullptr) : NewGeneric48OrEmpty(w, h, nullptr);
    std::unique_ptr<uint16_t[]> row(new uint16_t[4 * static_cast<size_t>(w)]);
    const uint16_t v = spec_.eight_bit ? static_cast<uint16_t>((index & 0xFF) * 257) : Value(index);
    for (int32_t i = 0; i < 4 * w; ++i) row[i] = v;
    for (int32_t y = 0; y < h; ++y) image->SetRowRGBA64(0, y, w, row.get());
    image->SetSourceDepth(spec_.eight_bit ? kDepth8 : kDepth16);
    return image;
  }

  CountingReaderSpec spec_;
  std::atomic<int32_t> reads_[kCounted];
  std::atomic<int32_t> total_{0};
  std::atomic<int32_t> inside_{0};
  std::atomic<int32_t> most_inside_{0};
  mutable std::mutex order_lock_;
  std::vector<int32_t> order_;
};

}  // namespace molt
