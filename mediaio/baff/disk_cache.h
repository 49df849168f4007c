// The per-shot disk cache: whether a shot's reader is wrapped in a BAFFReader, where its file
// lives, and making room in the cache folder. Every failure falls back silently to the source
// reader.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "imaging/readers/reader.h"

namespace molt {

struct DiskCacheSettings {
  StringBuf folder;        // preference 9; empty: no disk cache
  double min_shot_gb = 1;  // 192 mincacheshot
  double max_shot_gb = 50; // 193 maxcacheshot
  double max_disk_gb = 250;// 194 maxdiskcache
  bool eight_bit = false;  // 195 diskCacheIs8Bit

  static DiskCacheSettings FromPrefs();
};

// The cache file of a footage file: folder, a backslash unless the folder ends in one or a
// slash, the footage's base name (an all-digit extension stays part of it), ".baff".
StringBuf DiskCachePath(const StringBuf& folder, const char* footage_name);

// The reader to use: a BAFFReader owning the source, or the source itself.
Reader* WrapInDiskCache(Reader* source, const StringBuf& footage_name, const DiskCacheSettings& settings);

// Deletes the least recently written ".baff" files of the folder, other than `keep` and any
// that a reader of this process has open, until the rest fit in budget_gb. False when they do
// not fit even then.
bool MakeDiskCacheRoom(const StringBuf& folder, double budget_gb, const StringBuf& keep);

// Fills the frame supply's disk-cache seam (imaging/readers/disk_cache_seam.h), reading the
// settings from the preferences at each opening.
void InstallDiskCacheServices();

}  // namespace molt
