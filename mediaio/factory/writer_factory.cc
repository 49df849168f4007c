// The writer table: adding a format is one line here.
#include "mediaio/factory/writer_factory.h"

#include <strings.h>

#include <memory>

#include "mediaio/bmp/bmp_format.h"
#include "mediaio/cineon/cineon_format.h"
#include "mediaio/dpx/dpx_format.h"
#include "mediaio/exr/exr_format.h"
#include "mediaio/jpeg/jpeg_format.h"
#include "mediaio/png/png_format.h"
#include "mediaio/sgi/sgi_format.h"
#include "mediaio/tga/targa_format.h"
#include "mediaio/tiff/tiff_format.h"

namespace molt {
namespace {

template <class Writer>
BaseMovieOutput* Make() {
  return new Writer;
}

struct WriterEntry {
  const char* type;
  WriterMaker make;  // null: no writer of this type in this program
};

// The types in the order they are compared. The movie types ("mov", "avi" and the media
// framework's) need writers of other subsystems and libraries that are not here; they give
// none, as a missing library does.
const WriterEntry kWriters[] = {
    {"bmp", &Make<BMPMovieOutput>}, {"sgi", &Make<SGIMovieOutput>}, {"tga", &Make<TargaMovieOutput>}, {"jpg", &Make<JPEGMovieOutput>},
    {"png", &Make<PNGMovieOutput>}, {"tif", &Make<TIFFMovieOutput>}, {"mov", nullptr}, {"avi", nullptr},
    {"asf", nullptr}, {"3gp", nullptr}, {"mp3", nullptr}, {"mp4", nullptr},
    {"m4v", nullptr}, {"wmv", nullptr}, {"exr", &Make<EXRMovieOutput>}, {"cin", &Make<CineonMovieOutput>},
    {"dpx", &Make<DPXMovieOutput>},
};

}  // namespace

BaseMovieOutput* NewMovieOutputOfType(const char* type) {
  if (type == nullptr) return nullptr;
  if (*type == '.') ++type;
  for (const WriterEntry& entry : kWriters) {
    if (strcasecmp(entry.type, type) == 0) return entry.make ? entry.make() : nullptr;
  }
  return nullptr;
}

bool SaveImageFile(const char* file_name, const ImgBuffer* image, const char* settings,
                   double pixel_aspect) {
  if (file_name == nullptr || *file_name == 0 || image == nullptr) return false;
  StringBuf ext;
  StringBuf(file_name).SplitPath(nullptr, nullptr, nullptr, &ext);
  if (ext.Empty()) return false;
  std::unique_ptr<BaseMovieOutput> writer(NewMovieOutputOfType(ext.Text()));
  if (!writer) return false;
  OutputSpec spec;
  spec.path.AssignText(file_name);
  spec.width = image->Wid();
  spec.height = image->Hei();
  spec.pixelAspect = pixel_aspect;
  // Only a plane is alpha: mode -1 records that alpha was asked for and is absent.
  spec.wantAlpha = image->AlphaMode() == 1 ? 1 : 0;
  spec.wantColour = 1;
  spec.wantDepth = 0;
  if (settings != nullptr) spec.settings.AssignText(settings);
  if (!writer->Open(spec)) return false;
  const StringBuf name(file_name);
  if (!writer->WriteFrame(name.Text(), image)) return false;
  return writer->Close() != 0;
}

}  // namespace molt
