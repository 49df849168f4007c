// The reader factory and the single-image dispatch, installed into imaging's seams.
#include "mediaio/factory/media_factories.h"

#include <strings.h>

#include <cstdio>
#include <mutex>

#include "imaging/readers/ifl_reader.h"
#include "imaging/readers/image_file.h"
#include "imaging/readers/reader_cache.h"
#include "mediaio/factory/still_readers.h"
#include "scene/pref_store.h"

namespace molt {
namespace {

// Preference "writeIndex" (Write frame index files), handed to every reader that keeps files
// beside its footage.
constexpr int32_t kWriteIndexPref = 354;

// The movie part of the shot dialogs' file filters; an extension is a movie extension when
// "*" and the extension equal one of these, case ignored.
const char* const kMoviePatterns[] = {
    "*.avi", "*.ifl",  "*.mov",  "*.mpg",  "*.mpeg", "*.mp4", "*.mxf", "*.braw", "*.r3d",
    "*.mxf", "*.wmv",  "*.3g2",  "*.3gp",  "*.3gp2", "*.3gpp", "*.m2v", "*.m4v", "*.mp4v",
    "*.asf", "*.ts",   "*.dv",   "*.divx", "*.mts",  "*.m2t", "*.m2ts", "*.baff",
};

bool IsMovieExtension(const char* ext) {
  if (*ext == 0) return false;
  for (const char* pattern : kMoviePatterns) {
    if (strcasecmp(pattern + 1, ext) == 0) return true;
  }
  return false;
}

// Opens a candidate; destroys it and gives null when it does not open.
Reader* TryOpen(Reader* candidate, StringBuf& name, bool give_write_index) {
  if (candidate == nullptr) return nullptr;
  if (give_write_index) candidate->SetWriteIndex(PrefInt(kWriteIndexPref) != 0);
  if (candidate->Open(name)) return candidate;
  delete candidate;
  return nullptr;
}

bool FileOpens(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

Reader* OpenFootageReader(StringBuf& name) {
  // Empty names, generated empty shots, missing files and everything that no reader here
  // opens are the placeholder readers' (null hands the name back to them).
  if (name.Empty() || IsEmptyShotName(name.Text())) return nullptr;
  if (!FileOpens(name.Text())) return nullptr;
  StringBuf ext;
  name.SplitPath(nullptr, nullptr, nullptr, &ext);
  // Camera raw servers, frame files, QuickTime and the media-framework readers are other
  // libraries' and are not built into this program: their files fall through to the
  // placeholder, as when a library is missing.
  if (IsMovieExtension(ext.Text()) && strcasecmp(ext.Text(), ".ifl") != 0) return nullptr;
  return TryOpen(new IFLReader, name, true);
}

void InstallMediaFactories() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetReaderFactory(&OpenFootageReader);
    SetImageFileReader(&ReadImageFileByType);
  });
}

ImgBuffer* ReadImageFileByType(const char* path, const FrameReadParams& params) {
  if (path == nullptr || *path == 0) return nullptr;
  StringBuf ext;
  StringBuf(path).SplitPath(nullptr, nullptr, nullptr, &ext);
  if (ext.Empty()) ext.AssignText(IdentifyImageType(path));
  const StillReader reader = StillReaderForType(ext.Text());
  return reader ? reader(path, params) : nullptr;
}

}  // namespace molt
