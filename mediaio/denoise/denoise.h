// Denoising by quadratic (Tikhonov) regularisation: the image u closest to the input f whose
// neighbouring pixels differ little, found by solving (1 + 4s) u - s (sum of the four
// neighbours of u) = f for every sample with damped Jacobi iterations. The three colour
// channels are smoothed separately; alpha is copied unchanged.
#pragma once

#include "imaging/buffers/img_buffer.h"

namespace molt {

// The denoised image, or null (input untouched) when the working memory cannot be had. In
// place: the input itself, changed; otherwise a new image of the input's kind with its
// metadata and alpha. `parallel` spreads each iteration's rows over the thread pool; the
// result is the same either way.
ImgBuffer* DenoiseImage(ImgBuffer* image, double strength, bool in_place, bool parallel);

// The iterations the image's sample type allows and the change that ends them early.
void DenoiseLimits(const ImgBuffer& image, int* max_iterations, double* threshold);

// The damping factor of iteration i (from 0).
double DenoiseDamping(int iteration);

}  // namespace molt
