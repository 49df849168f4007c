// The disk-cache seam; see disk_cache_seam.h.
#include "imaging/readers/disk_cache_seam.h"

#include <atomic>

namespace molt {

namespace {

std::atomic<const DiskCacheServices*> g_services{nullptr};

}  // namespace

void SetDiskCacheServices(const DiskCacheServices* services) { g_services.store(services); }
const DiskCacheServices* DiskCache() { return g_services.load(); }

}  // namespace molt
