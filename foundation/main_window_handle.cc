/*
 * Keeps the main window pointer in one atomic, stored with release and read with acquire.
 */
#include "foundation/main_window_handle.h"

#include <atomic>

namespace molt {
namespace {

std::atomic<void*> main_window{nullptr};

}  // namespace

void* MainWindowHandle() { return main_window.load(std::memory_order_acquire); }

void SetMainWindowHandle(void* window) { main_window.store(window, std::memory_order_release); }

}  // namespace molt
