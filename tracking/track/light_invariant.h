// Lighting-invariant matching: the reference pattern and the search area as single-channel
// float images, every candidate window scored by the residual of the best gain-and-offset fit
// of the pattern to it, so a uniform change of brightness or contrast costs nothing. The fine
// stage runs on images upsampled to the shot's magnified grid.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/vector.h"
#include "imaging/buffers/pixel_types.h"
#include "tracking/track/mf_image.h"
#include "tracking/track/sad_search.h"
#include "tracking/track/track_request.h"

namespace molt {

class SceneDocument;
class TrkAxs;

// One plane of a frame rectangle: channel 0 or 4 grey, 1 2 3 red green blue, 5 alpha / 255.
// Null when the shot has no runtime.
std::unique_ptr<MFImage> LIPlane(const SceneDocument& doc, int32_t shot, int32_t width,
                                 int32_t height, int32_t frame, const ImgRect& rect,
                                 int32_t channel);

// The coarse stage; hands its search image (window = the search rectangle, allocated with the
// filter's margin around it) to the caller for the fine stage.
int MatchCoarseLI(TrkAxs& trackers, const TrackRequest& request, Point* pos, double* merit,
                  std::unique_ptr<MFImage>* search);
// The fine stage of pattern trackers on the magnified grid, from the coarse stage's image.
int MatchFineLI(TrkAxs& trackers, const TrackRequest& request, Point* pos, double* merit,
                const MFImage* coarse_search);

// The gain-and-offset search: candidates (x, y) in 0 .. sw - pw - 1, 0 .. sh - ph - 1; a window
// that is flat or fits only with a negative gain never wins. merit = sqrt(residual / n). The
// candidates are scored on the pool when it is free; the pick is the first smallest residual in
// candidate order, whatever the number of workers.
int LIMatchSearch(const MFImage& search, const MFImage& pattern, WindowMatch* out);

}  // namespace molt
