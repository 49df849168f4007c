// The seam to the per-shot disk cache, which the footage subsystem builds: when a shot is
// opened its reader may be wrapped in a disk-cache reader (type 'b') that keeps every decoded
// frame in a file, and the shot's status line and "Flush Shot Cache" ask that reader about its
// per-frame on-disk flags. Until the disk cache installs its services, readers are not wrapped
// and no shot has a disk cache.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "imaging/readers/reader.h"

namespace molt {

struct DiskCacheServices {
  // The reader to use for a shot's footage: a new disk-cache reader owning `source`, or
  // `source` itself.
  Reader* (*wrap)(Reader* source, const StringBuf& footage_name);
  // For a disk-cache reader: the number of per-frame on-disk flags, one flag, and the bytes
  // the cache file holds.
  int32_t (*flag_count)(const Reader& reader);
  bool (*flag)(const Reader& reader, int32_t frame);
  int64_t (*bytes)(const Reader& reader);
  // Clears every on-disk flag, so that frames are read from the source again.
  void (*forget)(Reader& reader);
};

// Installs the services (null: none); the structure must outlive every shot.
void SetDiskCacheServices(const DiskCacheServices* services);
const DiskCacheServices* DiskCache();

}  // namespace molt
