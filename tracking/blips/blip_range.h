// Blip finding over a frame range of one shot, or of both eyes of a stereo pair, in parallel
// over the frames: per frame the one-frame detection, the areal map against the previous
// non-skipped frame, and the assignment of the frame's blips to objects; for a stereo pair
// also the areal map from the left eye to the right at each frame.
//
// Every frame list and every map element of the range is made before the workers start, so
// that each worker only replaces entries of its own frames. The store's undo recording is not
// safe for several writers: the frames run on the pool only while the caller holds a change
// that suppresses undo records (a whole-tree change, as the feature panel's "Find Blips");
// otherwise they run one after another on the calling thread, with the same result.
#pragma once

#include <atomic>
#include <cstdint>

namespace molt {

class BlipAxs;

// What the progress display reads while a run goes, and its cancel request.
struct BlipRunProgress {
  std::atomic<int32_t> frame{0};       // frame index being processed
  std::atomic<int32_t> frame_base{0};  // number shown for the shot's first frame
  std::atomic<int32_t> cancel{0};      // non-zero: stop at the next frame a worker starts
  std::atomic<float> fraction{0};
};

// The text shown when the two eyes of a stereo pair differ.
inline constexpr char kStereoMismatchText[] = "Stereo shots must have identical size and aspect";

// The neural-net detector's run over a range, which the neural-net subsystem installs: -1 when
// the model named by the shot is not among its models (the classic finder then runs), else its
// result (0 or 1). Until it is installed the classic finder always runs.
using NeuralBlipRun = int (*)(BlipAxs& blips, int shot, const char* model, int first, int last);
void SetNeuralBlipRun(NeuralBlipRun run);

// Finds the blips of frames first..last of the shot (both eyes of a stereo pair), the range cut
// to the shot's frames. False when a
// stereo pair's eyes differ in size or aspect (the user is told; nothing is detected); true
// otherwise, also after a cancelled run.
bool FindBlipsInRange(BlipAxs& blips, int shot, int first, int last,
                      BlipRunProgress* progress = nullptr);

}  // namespace molt
