// Whole files in memory and a cursor over them that never reads past the end. The simple
// formats (Targa, SGI, DPX, Cineon, BMP, PSD) decode from memory, so every count and offset a
// header gives is checked against the bytes that are really there, and the fuzz targets run
// the same decoders on bytes they make up.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace molt {

// The largest file a still reader loads (larger files are refused, not truncated).
inline constexpr uint64_t kMaxStillFileBytes = uint64_t{4} << 30;

// Reads the whole file; false, with a reason in *error, when it cannot.
bool LoadWholeFile(const char* path, std::vector<uint8_t>* bytes, const char** error);

class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : d_(data), n_(size) {}

  size_t size() const { return n_; }
  size_t pos() const { return pos_; }
  const uint8_t* data() const { return d_; }
  // Whether `count` bytes are there from `at`.
  bool Has(uint64_t at, uint64_t count) const { return at <= n_ && count <= n_ - at; }
  // Moves to `at`; false (position unchanged) when it is past the end.
  bool Seek(uint64_t at) {
    if (at > n_) return false;
    pos_ = static_cast<size_t>(at);
    return true;
  }
  // The next `count` bytes (advancing), or null when they are not all there.
  const uint8_t* Take(uint64_t count) {
    if (!Has(pos_, count)) return nullptr;
    const uint8_t* p = d_ + pos_;
    pos_ += static_cast<size_t>(count);
    return p;
  }
  bool Byte(uint8_t* out) {
    const uint8_t* p = Take(1);
    if (p) *out = *p;
    return p != nullptr;
  }

  // Numbers at absolute offsets (0 when out of range; callers check Has first).
  uint16_t U16At(uint64_t at, bool big) const {
    if (!Has(at, 2)) return 0;
    return big ? uint16_t(d_[at] << 8 | d_[at + 1]) : uint16_t(d_[at + 1] << 8 | d_[at]);
  }
  uint32_t U32At(uint64_t at, bool big) const {
    if (!Has(at, 4)) return 0;
    const uint32_t a = U16At(at, big), b = U16At(at + 2, big);
    return big ? (a << 16 | b) : (b << 16 | a);
  }
  float F32At(uint64_t at, bool big) const {
    const uint32_t bits = U32At(at, big);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t pos_ = 0;
};

// Appends little- and big-endian numbers to a byte string (the writers' headers).
inline void PutU16(std::string& s, uint16_t v, bool big) {
  if (big) {
    s += char(v >> 8);
    s += char(v & 0xFF);
  } else {
    s += char(v & 0xFF);
    s += char(v >> 8);
  }
}
inline void PutU32(std::string& s, uint32_t v, bool big) {
  if (big) {
    PutU16(s, uint16_t(v >> 16), true);
    PutU16(s, uint16_t(v & 0xFFFF), true);
  } else {
    PutU16(s, uint16_t(v & 0xFFFF), false);
    PutU16(s, uint16_t(v >> 16), false);
  }
}

// Writes the bytes to the file through SafeSave; false (the target untouched) on failure,
// with a reason in *error.
bool SaveBytes(const char* path, const std::string& bytes, std::string* error);

}  // namespace molt
