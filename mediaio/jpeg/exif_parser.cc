// The EXIF parser: IFD0, the EXIF directory and the GPS directory of a TIFF-structured block.
#include "mediaio/jpeg/exif_parser.h"

#include <cmath>
#include <cstring>

namespace molt {
namespace {

// The block after its "Exif\0\0" prefix: the TIFF header and everything its offsets reach.
class Block {
 public:
  // Offsets count from the start of the TIFF header; big selects big-endian (MM) reads, otherwise
  // little-endian (II).
  Block(const uint8_t* data, uint64_t n, bool big) : d_(data), n_(n), big_(big) {}
  uint64_t size() const { return n_; }
  uint16_t U16(uint64_t at) const {
    // Any read that would run past the end gives 0 instead of failing, so damaged offsets yield
    // zero values.
    if (at + 2 > n_) return 0;
    return big_ ? uint16_t(d_[at] << 8 | d_[at + 1]) : uint16_t(d_[at + 1] << 8 | d_[at]);
  }
  uint32_t U32(uint64_t at) const {
    if (at + 4 > n_) return 0;
    const uint32_t a = U16(at), b = U16(at + 2);
    // Built from two 16-bit halves: little-endian bytes 01 02 03 04 give halves 0x0201 and 0x0403,
    // combined as 0x04030201.
    return big_ ? (a << 16 | b) : (b << 16 | a);
  }
  uint64_t U64(uint64_t at) const {
    // Has no check of its own; a range past the end reads as zero through U32.
    const uint64_t a = U32(at), b = U32(at + 4);
    return big_ ? (a << 32 | b) : (b << 32 | a);
  }
  // Unchecked: callers pass only offsets that ReadEntry or ReadDirectory have kept inside the
  // block.
  const uint8_t* At(uint64_t at) const { return d_ + at; }

 private:
  const uint8_t* d_;
  uint64_t n_;
  bool big_;
};

// Bytes per element indexed by entry type code; index 0 and codes beyond the table count as size
// 0.
constexpr int kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
enum { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7,
       kSRational = 10, kFloat = 11, kDouble = 12 };

// value_at is either inside the 12-byte entry itself or an offset taken from it, depending on the
// value's total size.
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  uint64_t value_at;  // where the value lies in the block
};

// Reads entry i of the directory at `dir`; false when it is invalid.
bool ReadEntry(const Block& b, uint64_t dir, int i, Entry* e) {
  // Entries are 12 bytes each and follow the directory's 2-byte count.
  const uint64_t at = dir + 2 + 12 * uint64_t(i);
  e->tag = b.U16(at);
  e->type = b.U16(at + 2);
  e->count = b.U32(at + 4);
  // An all-zero tag and type marks an invalid entry, which also covers reads that ran off the
  // block and returned 0.
  if (e->tag == 0 && e->type == 0) return false;
  const uint64_t size = uint64_t(e->count) * (e->type < 13 ? kTypeSize[e->type] : 0);
  // Values of at most 4 bytes lie inline in the entry's last field: two shorts (4 bytes) stay
  // inline, three (6 bytes) are stored at an offset.
  if (size <= 4) {
    e->value_at = at + 8;
    return true;
  }
  // The whole value must lie inside the block (the bytes after the TIFF header).
  e->value_at = b.U32(at + 8);
  // The result checks only out-of-line values; types of unknown size have size 0 and are always
  // read inline.
  return e->value_at + size <= b.size();
}

// Reads an integer value of byte, text, short or long type; a long keeps only its low 16 bits
// (0x00012345 gives 0x2345), and other types give 0.
int Short(const Block& b, const Entry& e) {
  if (e.type == kByte || e.type == kAscii) return *b.At(e.value_at);
  if (e.type == kShort) return b.U16(e.value_at);
  if (e.type == kLong) return b.U32(e.value_at) & 0xFFFF;
  return 0;
}

// Only text and undefined entries give text; the count bytes are taken whole and one trailing zero
// byte is dropped.
std::string Text(const Block& b, const Entry& e) {
  if (e.type != kAscii && e.type != kUndefined) return std::string();
  std::string s(reinterpret_cast<const char*>(b.At(e.value_at)), e.count);
  if (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

// Element i of a rational, signed rational, float or double entry; indexes past the count and
// other types give 0.
double Number(const Block& b, const Entry& e, uint32_t i = 0) {
  if (i >= e.count) return 0;
  if (e.type == kRational || e.type == kSRational) {
    const uint64_t at = e.value_at + 8 * uint64_t(i);
    const uint32_t num = b.U32(at), den = b.U32(at + 4);
    // A zero denominator gives 0 rather than a division.
    if (den == 0) return 0;
    if (e.type == kRational) return double(num) / double(den);
    // Signed rationals reinterpret both words: a numerator of 0xFFFFFFFF over 2 gives -0.5.
    return double(int32_t(num)) / double(int32_t(den));
  }
  if (e.type == kFloat) {
    const uint32_t bits = b.U32(e.value_at + 4 * uint64_t(i));
    float f;
    // The float is copied bit for bit, in the block's byte order, through memcpy.
    std::memcpy(&f, &bits, 4);
    return f;
  }
  if (e.type == kDouble) {
    const uint64_t bits = b.U64(e.value_at + 8 * uint64_t(i));
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  return 0;
}

// A directory offset stored as byte, short or long; an empty entry gives 0, which ParseExif treats
// as no directory.
uint32_t Offset(const Block& b, const Entry& e) {
  if (e.count == 0) return 0;
  if (e.type == kByte || e.type == kAscii) return *b.At(e.value_at);
  if (e.type == kShort) return b.U16(e.value_at);
  if (e.type == kLong) return b.U32(e.value_at);
  return 0;
}

// Fills degrees, minutes, seconds and the decimal value only for three rationals; any other shape
// leaves out untouched.
void Degrees(const Block& b, const Entry& e, double out[4], bool negate) {
  if (e.type != kRational || e.count != 3) return;
  for (int i = 0; i < 3; ++i) out[i] = Number(b, e, i);
  // For example 51, 30 and 36 give 51 + 0.5 + 0.01 = 51.51 degrees.
  out[3] = out[0] + out[1] / 60 + out[2] / 3600;
  if (negate) out[3] = -out[3];
}

// One directory entry into the fields (IFD0 and the EXIF directory share the table).
void Take(const Block& b, const Entry& e, ExifInfo* x, uint32_t* exif_at, uint32_t* gps_at) {
  // Unlisted tags are ignored; a repeated tag overwrites the earlier value.
  switch (e.tag) {
    case 258: x->bitsPerSample = Short(b, e); break;
    case 270: x->imageDescription = Text(b, e); break;
    case 271: x->make = Text(b, e); break;
    case 272: x->model = Text(b, e); break;
    case 274: x->orientation = Short(b, e); break;
    case 305: x->software = Text(b, e); break;
    case 306: x->dateTime = Text(b, e); break;
    case 315: x->artist = Text(b, e); break;
    case 33432: x->copyright = Text(b, e); break;
    case 33434: x->exposureTime = Number(b, e); break;
    case 33437: x->fNumber = Number(b, e); break;
    case 34855: x->isoSpeed = Short(b, e); break;
    // The directory offsets are recorded only when the caller passes somewhere to put them, which
    // ParseExif does for IFD0 alone.
    case 34665: if (exif_at) *exif_at = Offset(b, e); break;
    case 34853: if (gps_at) *gps_at = Offset(b, e); break;
    case 36867: x->dateTimeOriginal = Text(b, e); break;
    case 36868: x->dateTimeDigitized = Text(b, e); break;
    case 37377: x->shutterSpeedValue = Number(b, e); break;
    case 37380: x->exposureBiasValue = Number(b, e); break;
    case 37382: x->subjectDistance = Number(b, e); break;
    case 37383: x->meteringMode = Short(b, e); break;
    // Only the low byte of the flash value is kept.
    case 37385: x->flash = Short(b, e) & 0xFF; break;
    case 37386: x->focalLength = Number(b, e); break;
    case 37510: x->userComment = Text(b, e); break;
    case 37521: x->subSecTimeOriginal = Text(b, e); break;
    case 40962: x->imageWidth = Short(b, e); break;
    case 40963: x->imageHeight = Short(b, e); break;
    case 41486: x->focalPlaneXResolution = Number(b, e); break;
    case 41487: x->focalPlaneYResolution = Number(b, e); break;
    case 41488: x->focalPlaneResolutionUnit = Short(b, e); break;
    case 41989: x->focalLengthIn35mm = Short(b, e); break;
    case 42032: x->ownerName = Text(b, e); break;
    case 42033: x->bodySerialNumber = Text(b, e); break;
    case 42034:
      // Four rationals are read; when the entry holds fewer, the missing ones come back 0 from
      // Number.
      if (e.type == kRational) {
        x->focalLengthMin = Number(b, e, 0);
        x->focalLengthMax = Number(b, e, 1);
        x->fStopMin = Number(b, e, 2);
        x->fStopMax = Number(b, e, 3);
      }
      break;
    case 42035: x->lensMake = Text(b, e); break;
    case 42036: x->lensModel = Text(b, e); break;
    case 42037: x->lensSerialNumber = Text(b, e); break;
    default: break;
  }
}

// Reference and value entries may arrive in either order, so each side applies the sign: a value
// read after its reference is negated by Degrees, one read before it is made negative here.
void TakeGps(const Block& b, const Entry& e, ExifInfo* x) {
  switch (e.tag) {
    // A zero reference byte leaves the reference as '?'.
    case 1: x->latitudeRef = *b.At(e.value_at) ? char(*b.At(e.value_at)) : '?';
      if (x->latitudeRef == 'S') x->latitude[3] = -std::abs(x->latitude[3]);
      break;
    case 2: Degrees(b, e, x->latitude, x->latitudeRef == 'S'); break;
    case 3: x->longitudeRef = *b.At(e.value_at) ? char(*b.At(e.value_at)) : '?';
      if (x->longitudeRef == 'W') x->longitude[3] = -std::abs(x->longitude[3]);
      break;
    case 4: Degrees(b, e, x->longitude, x->longitudeRef == 'W'); break;
    // An altitude reference of 1 makes the altitude negative, whether the value came before it
    // (made negative here) or comes after it (negated in case 6).
    case 5: x->altitudeRef = *b.At(e.value_at);
      if (x->altitudeRef == 1) x->altitude = -std::abs(x->altitude);
      break;
    case 6: x->altitude = Number(b, e);
      if (x->altitudeRef == 1) x->altitude = -x->altitude;
      break;
    case 11: x->dop = Number(b, e); break;
    default: break;
  }
}

// The entries of the directory at `dir`; false on a damaged count or entry.
bool ReadDirectory(const Block& b, uint64_t dir, ExifInfo* x, uint32_t* exif_at,
                   uint32_t* gps_at, bool gps) {
  // The entries need 12 bytes each after the count, plus room past them; a directory too short for
  // its count is refused before any entry is read.
  const uint16_t count = b.U16(dir);
  if (b.size() < dir + 12 + 12 * uint64_t(count)) return false;
  for (int i = 0; i < count; ++i) {
    Entry e;
    if (!ReadEntry(b, dir, i, &e)) return false;
    // GPS directories use their own tag table, since their tag numbers overlap the others'.
    if (gps) {
      TakeGps(b, e, x);
    } else {
      Take(b, e, x, exif_at, gps_at);
    }
  }
  return true;
}

}  // namespace

// Returns kExifNoBlock for a payload that does not start with the six-byte prefix, kExifByteOrder
// for an unknown byte order, kExifCorrupt on damage, and kExifOk otherwise; entries read before
// damage stay in info.
int ParseExif(const uint8_t* payload, uint32_t n, ExifInfo* info) {
  if (payload == nullptr || n < 6 || std::memcmp(payload, "Exif\0\0", 6) != 0) return kExifNoBlock;
  // Fourteen bytes are the least that can hold the prefix and the 8-byte TIFF header.
  if (n <= 13) return kExifCorrupt;
  const uint8_t* tiff = payload + 6;
  bool big;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    big = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    big = true;
  } else {
    return kExifByteOrder;
  }
  // Offsets count from the TIFF header; the checks below use the block's length as given.
  const Block b(tiff, n - 6, big);
  // The TIFF header's fixed second field must read 42 in the chosen byte order.
  if (b.U16(2) != 42) return kExifCorrupt;
  const uint64_t ifd0 = b.U32(4);
  // The first directory offset must lie far enough inside the payload for a count to be read.
  if (ifd0 + 6 >= n || n < ifd0 + 8) return kExifCorrupt;
  uint32_t exif_at = 0, gps_at = 0;
  if (!ReadDirectory(b, ifd0, info, &exif_at, &gps_at, false)) return kExifCorrupt;
  // An EXIF or GPS offset too near the end is skipped without failing, and the parse still returns
  // kExifOk.
  if (exif_at != 0 && n >= uint64_t(exif_at) + 10) {
    if (!ReadDirectory(b, exif_at, info, nullptr, nullptr, false)) return kExifCorrupt;
  }
  if (gps_at != 0 && n >= uint64_t(gps_at) + 10) {
    // A GPS directory with no entries ends the parse as a success.
    if (b.U16(gps_at) == 0) return kExifOk;
    if (!ReadDirectory(b, gps_at, info, nullptr, nullptr, true)) return kExifCorrupt;
  }
  return kExifOk;
}

}  // namespace molt
