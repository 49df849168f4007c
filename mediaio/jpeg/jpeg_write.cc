// Writing JPEG files through SafeSave, the quality setting, and the EXIF facts as metadata.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "foundation/safe_save.h"
#include "mediaio/common/image_rows.h"
#include "mediaio/common/read_support.h"
#include "mediaio/jpeg/jpeg_error_jump.h"
#include "mediaio/jpeg/jpeg_format.h"
#include "mediaio/output/writer_defaults.h"

namespace molt {
namespace {

// Installed as libjpeg's emit_message hook, it discards warnings and trace messages, so only fatal
// errors end an encode.
void OnMessage(j_common_ptr, int) {}

bool Encode(std::FILE* file, const ImgBuffer& image, int quality, char* message) {
  jpeg_compress_struct cinfo;
  JpegErrorJump err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegJumpOnFatal;
  err.mgr.emit_message = OnMessage;
  err.message[0] = 0;
  // volatile, so the pointer assigned after setjmp is still reliable when a longjmp returns to the
  // branch below, which frees it.
  uint8_t* volatile row = nullptr;
  // This is the single failure exit: libjpeg's fatal errors and the two longjmps below all land
  // here, and err.message is copied out to the caller's buffer of JMSG_LENGTH_MAX bytes.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(row);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = image.Wid();
  cinfo.image_height = image.Hei();
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Out-of-range quality is clamped, so 0 becomes 1 and 150 becomes 100; TRUE keeps the
  // quantisation tables within baseline limits.
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // Three bytes per pixel, matching input_components and JCS_RGB above; a width of 4000 gives
  // 12000 bytes.
  const size_t stride = static_cast<size_t>(image.Wid()) * 3;
  row = static_cast<uint8_t*>(std::malloc(stride * 3));
  if (row == nullptr) {
    std::snprintf(err.message, sizeof err.message, "Out of memory");
    std::longjmp(err.jump, 1);
  }
  for (int32_t y = 0; y < image.Hei(); ++y) {
    PackedRow8(image, y, false, row, row + stride);
    JSAMPROW pointer = row;
    // A scanline count other than 1 counts as a write failure and goes to the same cleanup as
    // libjpeg's own errors.
    if (jpeg_write_scanlines(&cinfo, &pointer, 1) != 1) {
      std::snprintf(err.message, sizeof err.message, "Error while writing image data");
      std::longjmp(err.jump, 1);
    }
  }
  // Reached only when every row was written; finishing flushes the remaining compressed data into
  // file before the object is destroyed.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(row);
  return true;
}

// Zero is taken as an absent fact, so it writes no key; %g gives the short form, so 2.5 * 1000
// prints "2500".
void MetaNumber(ImgBuffer* image, const char* key, double v) {
  if (v == 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  image->SetMeta(key, text);
}

// Zero writes no key, as in MetaNumber.
void MetaInt(ImgBuffer* image, const char* key, int v) {
  if (v == 0) return;
  char text[32];
  std::snprintf(text, sizeof text, "%d", v);
  image->SetMeta(key, text);
}

void MetaText(ImgBuffer* image, const char* key, const std::string& v) {
  if (!v.empty()) image->SetMeta(key, v.c_str());
}

}  // namespace

// Empty images fail before any file is touched, and SafeSave's Commit is reached only after a full
// encode.
bool WriteJPEGImage(const char* path, const ImgBuffer& image, int quality) {
  if (image.Wid() <= 0 || image.Hei() <= 0) {
    return ReportWriteFailure(kJpegWriterTitle, "Image has no size", path);
  }
  SafeSave save;
  if (!save.Begin(path)) return ReportWriteFailure(kJpegWriterTitle, save.error(), path);
  std::FILE* file = save.Stream();
  // This stays empty when the stream is null, so the generic text is reported then.
  char message[JMSG_LENGTH_MAX] = {0};
  if (file == nullptr || !Encode(file, image, quality, message)) {
    return ReportWriteFailure(kJpegWriterTitle, message[0] ? message : "Could not write image",
                              path);
  }
  if (!save.Commit()) return ReportWriteFailure(kJpegWriterTitle, save.error(), path);
  return true;
}

// Fills the image's metadata from EXIF facts, leaving out zero numbers and empty texts, and adds
// the derived keys below.
void SetExifMeta(const ExifInfo& x, ImgBuffer* image) {
  MetaNumber(image, "exposure", x.exposureTime);
  MetaNumber(image, "fnumber", x.fNumber);
  MetaNumber(image, "focal", x.focalLength);
  MetaInt(image, "exif_focal_length_in_35mm", x.focalLengthIn35mm);
  // SubjectDistance is in metres; times 1000 gives millimetres, so 2.5 becomes "2500".
  MetaNumber(image, "focus", x.subjectDistance * 1000);
  MetaInt(image, "iso", x.isoSpeed);
  // Millimetres per resolution unit: 10 for EXIF unit 3 (centimetres), otherwise 25.4 as for
  // inches.
  const double u = x.focalPlaneResolutionUnit == 3 ? 10.0 : 25.4;
  if (x.focalPlaneXResolution != 0) {
    MetaNumber(image, "exif_focal_plane_x_resolution", x.focalPlaneXResolution);
    // The sensor width in millimetres is pixel count times millimetres per unit over pixels per
    // unit, as in 4000 * 25.4 / 2000 = 50.8; the zero test above keeps this from dividing by zero.
    MetaNumber(image, "plateWidth", image->Wid() * u / x.focalPlaneXResolution);
  }
  if (x.focalPlaneYResolution != 0) {
    MetaNumber(image, "exif_focal_plane_y_resolution", x.focalPlaneYResolution);
    MetaNumber(image, "plateHeight", image->Hei() * u / x.focalPlaneYResolution);
  }
  MetaInt(image, "exif_focal_plane_resolution_unit", x.focalPlaneResolutionUnit);
  if (!x.dateTimeOriginal.empty()) {
    image->SetMeta("exif_date_time_original", x.dateTimeOriginal.c_str());
    int t[6] = {0, 0, 0, 0, 0, 0};
    // %*c skips one separator character of any kind; fields the text lacks keep the zero set
    // above.
    std::sscanf(x.dateTimeOriginal.c_str(), "%d%*c%d%*c%d%*c%d%*c%d%*c%d", &t[0], &t[1], &t[2],
                &t[3], &t[4], &t[5]);
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d", t[0], t[1], t[2]);
    image->SetMeta("shootDate", text);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t[3], t[4], t[5]);
    image->SetMeta("shootTime", text);
  }
  MetaText(image, "exif_make", x.make);
  MetaText(image, "exif_model", x.model);
  MetaText(image, "exif_camera_serial_number", x.bodySerialNumber);
  MetaText(image, "exif_software", x.software);
  MetaText(image, "exif_lens_make", x.lensMake);
  MetaText(image, "exif_lens_model", x.lensModel);
  MetaText(image, "exif_lens_serial_number", x.lensSerialNumber);
  MetaText(image, "exif_artist", x.artist);
  MetaText(image, "exif_copyright", x.copyright);
  MetaText(image, "exif_owner_name", x.ownerName);
  MetaText(image, "exif_user_comment", x.userComment);
}

// Starts from the stored writer default, which SetQuality updates.
JPEGMovieOutput::JPEGMovieOutput() { quality = WriterDefault("jpg"); }

int32_t JPEGMovieOutput::CanWrite(const OutputSpec& spec) {
  // True when exactly one of colour and depth is wanted (the two tests differ) and no alpha is
  // asked for.
  return ((spec.wantColour != 0) != (spec.wantDepth != 0)) && spec.wantAlpha == 0;
}

// Null or unmatched text falls back to the stored default. The space in "jpg: %d" also matches no
// space, so "jpg:40" reads 40. Parsed values are not clamped here; Encode clamps them to 1..100.
void JPEGMovieOutput::ParseSettings(const char* text) {
  int value = 0;
  if (text != nullptr && std::strcmp(text, "none") == 0) {
    quality = 100;
  } else if (text != nullptr && std::sscanf(text, "jpg: %d", &value) == 1) {
    quality = value;
  } else {
    quality = WriterDefault("jpg");
  }
}

// The first argument is unused; the settings text is only parsed again.
void JPEGMovieOutput::EditSettings(void*, StringBuf& settings) { ParseSettings(settings.Text()); }

// Clamps to 0..100 (Encode later raises 0 to 1), writes the text form back when asked, and stores
// the value as the default that new JPEGMovieOutput objects start from.
void JPEGMovieOutput::SetQuality(int32_t value, StringBuf* settings) {
  quality = value < 0 ? 0 : value > 100 ? 100 : value;
  if (settings) settings->Format("jpg: %d", quality);
  SetWriterDefault("jpg", quality);
}

}  // namespace molt
