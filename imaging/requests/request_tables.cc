// The table services of frame requests; see request_tables.h.
#include "imaging/requests/request_tables.h"

#include <atomic>

namespace molt {

namespace {
std::atomic<const LensTableServices*> g_lens{nullptr};
std::atomic<const ColorTableServices*> g_color{nullptr};
}  // namespace

void SetLensTableServices(const LensTableServices* services) { g_lens.store(services); }
void SetColorTableServices(const ColorTableServices* services) { g_color.store(services); }
const LensTableServices* LensTables() { return g_lens.load(); }
const ColorTableServices* ColorTables() { return g_color.load(); }

}  // namespace molt
