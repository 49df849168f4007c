// The still readers by type, and the first-bytes test for names without an extension.
#include "mediaio/factory/still_readers.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/error_log.h"
#include "mediaio/bmp/bmp_format.h"
#include "mediaio/cineon/cineon_format.h"
#include "mediaio/dpx/dpx_format.h"
#include "mediaio/exr/exr_format.h"
#include "mediaio/jpeg/jpeg_format.h"
#include "mediaio/png/png_format.h"
#include "mediaio/psd/psd_format.h"
#include "mediaio/sgi/sgi_format.h"
#include "mediaio/tga/targa_format.h"
#include "mediaio/tiff/tiff_format.h"

namespace molt {
namespace {

struct StillEntry {
  const char* ext;
  StillReader read;  // null: this program has no reader of the type
};

// Every type a still can have; ".ari" needs the reader server, which is not here.
const StillEntry kStillReaders[] = {
    {".tga", &ReadTargaImage}, {".rgb", &ReadSGIImage}, {".sgi", &ReadSGIImage}, {".cin", &ReadCineonImage},
    {".dpx", &ReadDPXImage}, {".ari", nullptr}, {".dng", nullptr}, {".bmp", &ReadBMPImage},
    {".psd", &ReadPSDImage}, {".exr", &ReadEXRImage}, {".jpg", &ReadJPEGImage}, {".jpeg", &ReadJPEGImage},
    {".png", &ReadPNGImage}, {".tif", &ReadTIFFImage}, {".tiff", &ReadTIFFImage},
};

// Extensions that name a type by themselves, and the type each gives.
const char* const kKnownExtensions[][2] = {
    {".jpg", ".jpg"}, {".jpeg", ".jpg"}, {".tga", ".tga"}, {".tif", ".tif"},
    {".tiff", ".tif"}, {".rgb", ".sgi"}, {".sgi", ".sgi"}, {".cin", ".cin"},
    {".dpx", ".dpx"}, {".ari", ".ari"}, {".dng", ".dng"}, {".bmp", ".bmp"},
    {".psd", ".psd"}, {".png", ".png"}, {".exr", ".exr"},
};

constexpr int kHeadBytes = 16;
constexpr int kTailBytes = 26;

bool StartsWith(const unsigned char* head, int size, const char* bytes, int n) {
  return size >= n && std::memcmp(head, bytes, n) == 0;
}

// The last unidentified path reported, so that the same file is reported once.
void ReportUnidentified(const char* path, const unsigned char* head, int size) {
  static std::mutex lock;
  static std::string last;
  std::lock_guard<std::mutex> hold(lock);
  if (last == path) return;
  last = path;
  unsigned char b[8] = {0};
  std::memcpy(b, head, size < 8 ? size : 8);
  char text[128];
  std::snprintf(text, sizeof text,
                "Unidentified file type %02x %02x %02x %02x %02x %02x %02x %02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7]);
  PostError(text);
}

}  // namespace

StillReader StillReaderForType(const char* ext) {
  if (ext == nullptr) return nullptr;
  for (const StillEntry& entry : kStillReaders) {
    if (strcasecmp(entry.ext, ext) == 0) return entry.read;
  }
  return nullptr;
}

const char* IdentifyImageBytes(const unsigned char* head, int head_size,
                               const unsigned char* tail, int tail_size) {
  // The Targa 2.0 footer: "TRUEVISION-XFILE." and its zero at offset 8 of the last 26 bytes.
  if (tail_size == kTailBytes && std::memcmp(tail + 8, "TRUEVISION-XFILE.", 18) == 0) {
    return ".tga";
  }
  if (StartsWith(head, head_size, "\x01\xDA", 2)) return ".sgi";
  if (StartsWith(head, head_size, "BM", 2)) return ".bmp";
  if (StartsWith(head, head_size, "\x80\x2A\x5F\xD7", 4)) return ".cin";
  if (StartsWith(head, head_size, "SDPX", 4) || StartsWith(head, head_size, "XPDS", 4)) {
    return ".dpx";
  }
  if (StartsWith(head, head_size, "\xFF\xD8\xFF\xE0", 4) && head_size >= 10 &&
      std::memcmp(head + 6, "JFIF", 4) == 0) {
    return ".jpg";
  }
  if (StartsWith(head, head_size, "MM\x00\x2A", 4) || StartsWith(head, head_size, "II\x2A\x00", 4)) {
    return ".tif";
  }
  if (StartsWith(head, head_size, "\x89PNG", 4)) return ".png";
  if (StartsWith(head, head_size, "\x76\x2F\x31\x01", 4)) return ".exr";
  if (StartsWith(head, head_size, "8BPS", 4)) return ".psd";
  return "";
}

const char* IdentifyImageType(const char* path) {
  if (path == nullptr) return "";
  // The text from the last dot of the file part, digits or not.
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  const char* file = slash > back ? slash : back;
  file = file ? file + 1 : path;
  if (const char* dot = std::strrchr(file, '.')) {
    for (const auto& known : kKnownExtensions) {
      if (strcasecmp(known[0], dot) == 0) return known[1];
    }
  }
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return "";
  unsigned char head[kHeadBytes] = {0};
  unsigned char tail[kTailBytes] = {0};
  const int head_size = static_cast<int>(std::fread(head, 1, sizeof head, f));
  int tail_size = 0;
  if (std::fseek(f, -kTailBytes, SEEK_END) == 0) {
    tail_size = static_cast<int>(std::fread(tail, 1, sizeof tail, f));
  }
  std::fclose(f);
  const char* type = IdentifyImageBytes(head, head_size, tail, tail_size);
  if (*type == 0) ReportUnidentified(path, head, head_size);
  return type;
}

}  // namespace molt
