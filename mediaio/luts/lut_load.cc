/*
 * Picks a colour-map reader by the file's extension and runs it on a fresh table. LoadColorLut
 * records the file's write time and path and keys the table by the base name; a reader may replace
 * the key, and key_from_path replaces it again afterwards. Only reader failures leave a message in
 * error; a missing file or unknown extension returns null with error empty.
 */
#include <strings.h>

#include <cstring>
#include <memory>

#include "foundation/display_path.h"
#include "foundation/file_utils.h"
#include "mediaio/luts/lut_readers.h"

namespace molt {

void LutSyntaxError(const char* path, int32_t line, StringBuf* error) {
  error->Format("Error in colormap information file '%s' line %d", DisplayPath(path).Text(),
                line);
}

void SplitLutName(const char* path, StringBuf* base, StringBuf* extension) {
  const char* name = path;
  // A leading drive letter such as C: is skipped before looking for separators.
  if (path[0] && path[1] == ':') name = path + 2;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  bool has_extension = false;
  if (dot) {
    // An all-digit suffix is not an extension: 'shot.0012' keeps its whole name as base, while
    // 'warm.cube' splits into 'warm' and '.cube'.
    for (const char* p = dot + 1; *p; ++p)
      if (*p < '0' || *p > '9') has_extension = true;
  }
  if (!has_extension) {
    base->AssignText(name);
    extension->Clear();
    return;
  }
  base->AssignTextMid(name, 0, static_cast<int32_t>(dot - name));
  extension->AssignText(dot);
}

ColorLut* LoadColorLut(const char* path, bool key_from_path, StringBuf* error) {
  error->Clear();
  uint64_t time = 0;
  if (!path || !*path || !GetFileWriteTime(path, &time)) return nullptr;
  StringBuf base, extension;
  SplitLutName(path, &base, &extension);
  const char* ext = extension.Text();
  enum { kNone, kCube, k3dl, kCsp, kIlut, kOlut } kind = kNone;
  if (!strcasecmp(ext, ".cube") || !strcasecmp(ext, ".1dlut")) kind = kCube;
  else if (!strcasecmp(ext, ".3dl")) kind = k3dl;
  else if (!strcasecmp(ext, ".csp")) kind = kCsp;
  else if (!strcasecmp(ext, ".ilut")) kind = kIlut;
  else if (!strcasecmp(ext, ".olut")) kind = kOlut;
  if (kind == kNone) return nullptr;
  std::FILE* file = std::fopen(path, "r");
  if (!file) return nullptr;
  // ColorLutDeleter frees the table on each early return; release hands it to the caller only on
  // success.
  std::unique_ptr<ColorLut, ColorLutDeleter> table(new ColorLut);
  table->path.AssignText(path);
  table->fileTime = time;
  table->key = base;
  bool ok = false;
  switch (kind) {
    case kCube: ok = ReadCubeLut(table.get(), file, path, error); break;
    case k3dl: ok = Read3dlLut(table.get(), file, path, error); break;
    case kCsp: ok = ReadCspLut(table.get(), file, path, error); break;
    case kIlut: ok = ReadCurveTableLut(table.get(), file, path, false, error); break;
    case kOlut: ok = ReadCurveTableLut(table.get(), file, path, true, error); break;
    case kNone: break;
  }
  std::fclose(file);
  if (!ok) return nullptr;
  if (key_from_path) table->key.AssignText(path);
  return table.release();
}

}  // namespace molt
