/*
 * Keeps the run's frame, frame base and cancel flag in process-wide relaxed atomics; the document
 * argument is ignored, so every document shares them.
 */
#include "tracking/linking/run_progress.h"

#include <atomic>

namespace molt {
namespace {

std::atomic<int32_t> g_frame{0}, g_base{0}, g_cancel{0};

}  // namespace

bool BlipRunCancelled(const SceneDocument&) { return g_cancel.load(std::memory_order_relaxed) != 0; }
void SetBlipRunFrame(SceneDocument&, int32_t frame) { g_frame.store(frame, std::memory_order_relaxed); }
void SetBlipRunFrameBase(SceneDocument&, int32_t base) { g_base.store(base, std::memory_order_relaxed); }

}  // namespace molt
