// Per-channel histograms of a frame for the colour-curve editor (Y, R, G, B), with the
// smoothing and spike clipping that make them readable, and the cube export of a shot's curves.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "imaging/buffers/img_buffer.h"
#include "scene/scene_store.h"

namespace molt {

struct KurveHistogram {
  double lo = 0, hi = 1, binWidth = 0;
  int32_t binCount = 0;
  float minSeen = 1, maxSeen = 0;
  std::vector<int32_t> bins;
  int32_t maxCount = 0;
  std::mutex lock;

  void Reset(double low, double high, int32_t n);
  // Adds counts[first .. first + count) into the bins (under the lock) and zeroes them.
  void Add(uint32_t* counts, int32_t first, int32_t count);
  // A cosine-weighted moving average of width k (odd), shrinking at the ends.
  void Smooth(int32_t k);
  // Cuts a lone spike (the tallest run of bins, with nothing of 15% of its height more than
  // d + 6 bins away) down to 1.2 times the tallest bin away from it. A histogram with nothing
  // away from its spike (a constant image) is left as it is.
  void ClipSpike(int32_t d);
};

// Counts the frame into hist[0..3] (Y, R, G, B): an 8-bit frame into 256 bins over 0..1, any
// other into n bins over lo..hi (minSeen and maxSeen follow the float values).
void CountHistograms(const ImgBuffer& image, double lo, double hi, int32_t n, KurveHistogram hist[4]);

// Writes the shot's curves at the frame as a ".cube" file: a 1-D part of 16 x size entries
// when R, G or B is enabled, a 3-D part of size^3 entries when Y or S is. False when the size is
// below 2 or above 256 or the file cannot be written.
bool WriteKurvesCube(SceneStore& store, int32_t shot, int32_t frame, int32_t size, const char* path);

}  // namespace molt
