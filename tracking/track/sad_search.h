// The exhaustive window searches of the tracking step. Each slides a window of the pattern's
// size over a search image and scores every candidate top-left offset (u, v), u = 0 .. sw - pw
// - 1 and v = 0 .. sh - ph - 1 (the last column and row of the search image are never a
// window's position). The best is the smallest score, the first met in row order on ties.
// Inside the candidate grid each axis is refined by the parabola through the best and its two
// neighbours (result kMatchRefined); on the grid's border the integer offset stands
// (kMatchBorder). No candidate: kNoMatch.
//
// Every sum is an exact integer, so the results do not depend on how the loops are blocked.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/working/work_images.h"
#include "tracking/track/track_request.h"

namespace molt {

struct WindowMatch {
  double dx = 0, dy = 0;  // best top-left offset inside the search image, with fractions
  double merit = 0;
};

// Sum of absolute differences over the three bytes of each pixel; merit = SAD / (pw ph 765).
int SadSearch8(const RGB8Image& search, const RGB8Image& pattern, WindowMatch* out);
// The same over red, green and blue of 16-bit pixels; merit = SAD / (pw ph 196605).
int SadSearch16(const RGB16Image& search, const RGB16Image& pattern, WindowMatch* out);

// The disc kernel of the spot search for a pattern of n columns and m rows: weight
// nint(cos(d pi / 2) 65535) inside the unit disc, d the distance from the centre in half-sizes.
struct SpotKernel {
  int32_t width = -1, height = -1, stride = -1;  // stride: width rounded up to 8
  std::vector<int32_t> weights;                  // height x stride, zero padded
  double sum = 0;
};
void BuildSpotKernel(int32_t width, int32_t height, SpotKernel* kernel);

// The darkest (sign +1) or brightest (sign -1) disc of the kernel's size: the score of a window
// is the sum of (weight x grey) / 65536, each product truncated, grey = (R + 2G + B) / 4;
// merit is the kernel-weighted mean grey of the best window, 0 black to 1 white.
int SpotCorrelate(const RGB16Image& search, const SpotKernel& kernel, int sign, WindowMatch* out);

// The most point-symmetric window of pw x ph pixels: the window compared with itself turned by
// 180 degrees over its top (ph + 1) / 2 rows; merit = sum / (pw ph 196605).
int SymmetricSpotSearch(const RGB16Image& search, int32_t pw, int32_t ph, WindowMatch* out);

// The pick shared by the searches: the first smallest score of an nx x ny table (row major),
// refined by parabolas inside the grid. Scores are compared exactly.
template <typename Score>
int PickBestCandidate(const std::vector<Score>& scores, int32_t nx, int32_t ny, Score* best,
                      double* dx, double* dy);

}  // namespace molt
