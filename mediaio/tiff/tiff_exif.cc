// Camera metadata as TIFF and EXIF tags. Tag types differ between libtiff versions (EXIF
// rationals are kept as float or double, counted texts with 16- or 32-bit counts), so every
// access asks libtiff how the field is passed instead of assuming.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "mediaio/tiff/tiff_format.h"

namespace molt {
namespace {

// The program's version as the Software tag shows it.
constexpr double kSoftwareVersion = 2304;

// Pairs a metadata key with the tag number it is stored under.
struct TextTag {
  const char* key;
  uint32_t tag;
};
// Tags of the main directory, read and written while that directory is current.
const TextTag kMainTexts[] = {
    {"exif_make", TIFFTAG_MAKE},           {"exif_model", TIFFTAG_MODEL},
    {"exif_artist", TIFFTAG_ARTIST},       {"exif_software", TIFFTAG_SOFTWARE},
    {"exif_copyright", TIFFTAG_COPYRIGHT}, {"exif_camera_serial_number", 50735},
};
// Tags that live in the EXIF directory and are handled only after switching to it.
const TextTag kExifTexts[] = {
    {"exif_owner_name", 42032}, {"exif_lens_make", 42035}, {"exif_lens_model", 42036},
    {"exif_lens_serial_number", 42037},
};

// Asks libtiff's field definition whether a count comes with the value and how wide that count is
// (TIFF_VARIABLE2 means 32 bits, otherwise 16). It returns false for a tag libtiff does not know
// or one that is not set.
bool GetText(TIFF* tif, uint32_t tag, std::string* out) {
  const TIFFField* field = TIFFFieldWithTag(tif, tag);
  if (field == nullptr) return false;
  const char* data = nullptr;
  uint32_t count = 0;
  if (TIFFFieldPassCount(field)) {
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
      if (!TIFFGetField(tif, tag, &count, &data)) return false;
    } else {
      uint16_t c16 = 0;
      if (!TIFFGetField(tif, tag, &c16, &data)) return false;
      count = c16;
    }
    if (data == nullptr) return false;
    // Up to the first NUL within the counted bytes.
    out->assign(data, strnlen(data, count));
    return true;
  }
  if (!TIFFGetField(tif, tag, &data) || data == nullptr) return false;
  out->assign(data);
  return true;
}

void SetText(TIFF* tif, uint32_t tag, const char* text) {
  const TIFFField* field = TIFFFieldWithTag(tif, tag);
  if (field == nullptr) return;
  // The count includes the terminating NUL; "a comment", for example, gives 10.
  const uint32_t count = static_cast<uint32_t>(std::strlen(text) + 1);
  if (!TIFFFieldPassCount(field)) {
    TIFFSetField(tif, tag, text);
  } else if (TIFFFieldWriteCount(field) == TIFF_VARIABLE2) {
    TIFFSetField(tif, tag, count, text);
  } else {
    // A 16-bit count travels through varargs promoted to int, so it is passed as int.
    TIFFSetField(tif, tag, static_cast<int>(count), text);
  }
}

// A field set-size of 8 means libtiff hands the rational back as a double; any other size means a
// float.
bool GetReal(TIFF* tif, uint32_t tag, double* out) {
  const TIFFField* field = TIFFFieldWithTag(tif, tag);
  if (field == nullptr) return false;
  if (TIFFFieldSetGetSize(field) == 8) {
    double v = 0;
    if (!TIFFGetField(tif, tag, &v)) return false;
    *out = v;
  } else {
    float v = 0;
    if (!TIFFGetField(tif, tag, &v)) return false;
    *out = v;
  }
  return true;
}

void SetMetaDouble(ImgBuffer* image, const char* key, double value) {
  char text[64];
  // %g keeps six significant digits, so 0.02 stays "0.02" and 64.516 stays "64.516".
  std::snprintf(text, sizeof text, "%g", value);
  image->SetMeta(key, text);
}

void SetMetaInt(ImgBuffer* image, const char* key, int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  image->SetMeta(key, text);
}

// The key's value when present and not empty.
const char* KeyText(const ImgBuffer& image, const char* key) {
  if (!image.HasMeta(key)) return nullptr;
  const char* v = image.MetaValue(key);
  return (v && *v) ? v : nullptr;
}

// Must run only after TIFFReadEXIFDirectory has made the EXIF directory current.
void ReadExifDirectory(TIFF* tif, ImgBuffer* image) {
  double v = 0;
  if (GetReal(tif, EXIFTAG_EXPOSURETIME, &v)) SetMetaDouble(image, "exposure", v);
  if (GetReal(tif, EXIFTAG_FNUMBER, &v)) SetMetaDouble(image, "fnumber", v);
  if (GetReal(tif, EXIFTAG_FOCALLENGTH, &v)) SetMetaDouble(image, "focal", v);
  uint16_t f35 = 0;
  if (TIFFGetField(tif, EXIFTAG_FOCALLENGTHIN35MMFILM, &f35)) {
    SetMetaInt(image, "exif_focal_length_in_35mm", f35);
  }
  // The subject distance is converted to focus by multiplying by 1000, the inverse of the 0.001
  // scale used when writing.
  if (GetReal(tif, EXIFTAG_SUBJECTDISTANCE, &v)) SetMetaDouble(image, "focus", v * 1000);
  uint16_t iso_count = 0;
  uint16_t* iso = nullptr;
  // Only the first ISO value is kept.
  if (TIFFGetField(tif, EXIFTAG_ISOSPEEDRATINGS, &iso_count, &iso) && iso_count > 0 && iso) {
    SetMetaInt(image, "iso", iso[0]);
  }
  uint16_t unit = 0;
  const bool has_unit = TIFFGetField(tif, EXIFTAG_FOCALPLANERESOLUTIONUNIT, &unit) != 0;
  if (has_unit) SetMetaInt(image, "exif_focal_plane_resolution_unit", unit);
  // Millimetres per resolution unit: 10 for unit 3 (centimetres), otherwise 25.4 for inches. For
  // example, 254 pixels at 100 a unit with unit 2 give 25.4 x 254 / 100 = 64.516.
  const double u = (has_unit && unit == 3) ? 10.0 : 25.4;
  // A zero resolution is skipped, which keeps the division below from dividing by zero.
  if (GetReal(tif, EXIFTAG_FOCALPLANEXRESOLUTION, &v) && v != 0) {
    SetMetaDouble(image, "exif_focal_plane_x_resolution", v);
    SetMetaDouble(image, "plateWidth", u * image->Wid() / v);
  }
  if (GetReal(tif, EXIFTAG_FOCALPLANEYRESOLUTION, &v) && v != 0) {
    SetMetaDouble(image, "exif_focal_plane_y_resolution", v);
    SetMetaDouble(image, "plateHeight", u * image->Hei() / v);
  }
  std::string text;
  if (GetText(tif, EXIFTAG_DATETIMEORIGINAL, &text)) {
    image->SetMeta("exif_date_time_original", text.c_str());
    int t[6] = {0, 0, 0, 0, 0, 0};
    // Each %*c skips one separator character, so a value of the form YYYY:MM:DD HH:MM:SS parses.
    // Fields that do not parse stay 0.
    std::sscanf(text.c_str(), "%d%*c%d%*c%d%*c%d%*c%d%*c%d", &t[0], &t[1], &t[2], &t[3], &t[4],
                &t[5]);
    char out[64];
    std::snprintf(out, sizeof out, "%d-%02d-%02d", t[0], t[1], t[2]);
    image->SetMeta("shootDate", out);
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", t[3], t[4], t[5]);
    image->SetMeta("shootTime", out);
  }
  if (GetText(tif, EXIFTAG_USERCOMMENT, &text)) image->SetMeta("exif_user_comment", text.c_str());
  for (const TextTag& t : kExifTexts) {
    if (GetText(tif, t.tag, &text)) image->SetMeta(t.key, text.c_str());
  }
}

// found is false, and 0 is returned, when the key is missing, empty or not a number.
double KeyNumber(const ImgBuffer& image, const char* key, bool* found) {
  double v = 0;
  const char* text = KeyText(image, key);
  *found = text != nullptr && std::sscanf(text, "%lg", &v) == 1;
  return v;
}

}  // namespace

// Leaves the EXIF directory current when one exists, so callers must finish with the main
// directory first.
void ReadTIFFExif(TIFF* tif, ImgBuffer* image) {
  std::string text;
  for (const TextTag& t : kMainTexts) {
    if (GetText(tif, t.tag, &text)) image->SetMeta(t.key, text.c_str());
  }
  toff_t exif_offset = 0;
  // An EXIF offset of zero is taken as no EXIF directory.
  if (TIFFGetField(tif, TIFFTAG_EXIFIFD, &exif_offset) && exif_offset != 0 &&
      TIFFReadEXIFDirectory(tif, exif_offset)) {
    ReadExifDirectory(tif, image);
  }
}

bool WriteTIFFExif(TIFF* tif, const ImgBuffer& image) {
  for (const TextTag& t : kMainTexts) {
    // Software is always filled from the version constant, and any exif_software key is ignored.
    if (t.tag == TIFFTAG_SOFTWARE) {
      char software[32];
      std::snprintf(software, sizeof software, "Moltrave %g", kSoftwareVersion);
      TIFFSetField(tif, TIFFTAG_SOFTWARE, software);
    } else if (const char* v = KeyText(image, t.key)) {
      TIFFSetField(tif, t.tag, v);
    }
  }
  char now[32];
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // DateTime records the local time of writing.
  std::strftime(now, sizeof now, "%Y:%m:%d %H:%M:%S", &local);
  TIFFSetField(tif, TIFFTAG_DATETIME, now);
  // The main directory has to be written before TIFFCreateEXIFDirectory replaces it as the current
  // directory.
  if (!TIFFWriteDirectory(tif)) return false;

  if (TIFFCreateEXIFDirectory(tif) != 0) return false;
  bool found = false;
  const struct {
    const char* key;
    uint32_t tag;
    double scale;
  } reals[] = {
      {"exposure", EXIFTAG_EXPOSURETIME, 1},
      {"fnumber", EXIFTAG_FNUMBER, 1},
      {"focal", EXIFTAG_FOCALLENGTH, 1},
      {"focus", EXIFTAG_SUBJECTDISTANCE, 0.001},
      {"exif_focal_plane_x_resolution", EXIFTAG_FOCALPLANEXRESOLUTION, 1},
      {"exif_focal_plane_y_resolution", EXIFTAG_FOCALPLANEYRESOLUTION, 1},
  };
  for (const auto& r : reals) {
    const double v = KeyNumber(image, r.key, &found);
    // found is reset by each KeyNumber call, so each entry is written only when its own key holds
    // a number.
    if (found) TIFFSetField(tif, r.tag, v * r.scale);
  }
  const double f35 = KeyNumber(image, "exif_focal_length_in_35mm", &found);
  // Fractional values are truncated toward zero.
  if (found) TIFFSetField(tif, EXIFTAG_FOCALLENGTHIN35MMFILM, static_cast<int>(f35));
  const double iso_value = KeyNumber(image, "iso", &found);
  if (found) {
    uint16_t iso = static_cast<uint16_t>(iso_value);
    TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, &iso);
  }
  // The resolutions are stored in the unit they were read in (centimetres when none is
  // known), so that the plate size read back is the one written.
  int unit = 3;
  const double read_unit = KeyNumber(image, "exif_focal_plane_resolution_unit", &found);
  // Only units 2 and 3 are kept; any other value, or none at all, falls back to 3.
  if (found && (read_unit == 2 || read_unit == 3)) unit = static_cast<int>(read_unit);
  TIFFSetField(tif, EXIFTAG_FOCALPLANERESOLUTIONUNIT, unit);
  // Both keys are needed, so a date without a time writes no DateTimeOriginal.
  if (image.HasMeta("shootDate") && image.HasMeta("shootTime")) {
    int d[3] = {0, 0, 0}, c[3] = {0, 0, 0};
    std::sscanf(image.MetaValue("shootDate"), "%d-%d-%d", &d[0], &d[1], &d[2]);
    std::sscanf(image.MetaValue("shootTime"), "%d:%d:%d", &c[0], &c[1], &c[2]);
    char text[64];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", d[0], d[1], d[2], c[0],
                  c[1], c[2]);
    SetText(tif, EXIFTAG_DATETIMEORIGINAL, text);
  }
  if (const char* v = KeyText(image, "exif_user_comment")) SetText(tif, EXIFTAG_USERCOMMENT, v);
  for (const TextTag& tt : kExifTexts) {
    if (const char* v = KeyText(image, tt.key)) SetText(tif, tt.tag, v);
  }
  uint64_t exif_offset = 0;
  // Writes the EXIF directory and returns the offset where it landed.
  if (!TIFFWriteCustomDirectory(tif, &exif_offset)) return false;
  // Goes back to the main directory so that its EXIF pointer can be set to that offset.
  if (!TIFFSetDirectory(tif, 0)) return false;
  TIFFSetField(tif, TIFFTAG_EXIFIFD, exif_offset);
  return true;
}

}  // namespace molt
