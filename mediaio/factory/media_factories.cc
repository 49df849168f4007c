// The reader factory and the single-image dispatch, installed into imaging's seams.
#include "mediaio/factory/media_factories.h"

#include <strings.h>

#include <mutex>

#include "imaging/readers/image_file.h"
#include "imaging/readers/reader_cache.h"
#include "mediaio/factory/still_readers.h"

namespace molt {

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
