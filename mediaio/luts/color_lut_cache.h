// The program-wide cache of colour lookup tables, sorted by key (byte order). It holds one
// reference on each table; callers of Acquire own one more. Loading runs under the cache's
// lock, so files are parsed one at a time; a damaged file's warning is shown after the lock is
// released, once: the file is remembered as damaged, and asking for it again finds nothing
// without reading or reporting it again until its last-write time changes.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/string_buf.h"
#include "mediaio/luts/color_lut.h"

namespace molt {

// One colour-map file that the script-folder scan found.
struct ColorMapFile {
  StringBuf name;  // base name, without folder and extension
  StringBuf path;
};

class ColorLutCache {
 public:
  static ColorLutCache& Instance();

  // The table keyed by the name, or the file it names loaded and keyed by that path; null
  // for an empty name or a file that cannot be loaded. The caller releases the reference.
  ColorLut* Acquire(const StringBuf& name);
  // Loads the file keyed by its path, replacing a table of that key.
  void AddFile(const char* path);
  // Reads entry `index` again from its file; an entry whose file no longer loads leaves.
  void Reload(int32_t index);
  // Rebuilds the cache from the scan's list, keeping tables whose files have not changed.
  void Rescan(const std::vector<ColorMapFile>& files);

  // The keys in order (the preprocessor's preset list) and the number of entries.
  std::vector<StringBuf> Keys() const;
  int32_t Count() const;
  // Empties the cache and forgets damaged files (tests).
  void Clear();

  ColorLutCache(const ColorLutCache&) = delete;
  ColorLutCache& operator=(const ColorLutCache&) = delete;

 private:
  ColorLutCache() = default;
  struct Impl;
  Impl& impl() const;
};

// Makes the cache the colour-table service of frame requests (imaging/requests/request_tables.h).
void InstallColorLutServices();

}  // namespace molt
