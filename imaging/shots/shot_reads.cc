// Reads of a shot row; see shot_reads.h.
#include "imaging/shots/shot_reads.h"

#include <cstring>

#include "graph/key_channels.h"
#include "scene/shot_attr_numbers.h"
#include "scene/datum_types.h"

namespace molt {

// Every read below compares this type before fetching, so an attribute of another type (or one the
// row lacks) answers the caller's fallback instead of being fetched.
int32_t ShotReads::Type(int32_t attr) const { return store_.GetSafeType(SHOT, shot_, attr); }

int32_t ShotReads::Int(int32_t attr, int32_t missing) const {
  // Starts as the fallback, so the value is left unchanged when the attribute is not a DT_INT or
  // the fetch does not write it.
  int32_t v = missing;
  if (Type(attr) == DT_INT) store_.Get(DT_INT, &v, 4, SHOT, shot_, attr);
  return v;
}

double ShotReads::Double(int32_t attr, double missing) const {
  double v = missing;
  if (Type(attr) == DT_DBL) store_.Get(DT_DBL, &v, 8, SHOT, shot_, attr);
  return v;
}

StringBuf ShotReads::Text(int32_t attr) const {
  StringBuf text;
  if (Type(attr) != DT_STR) return text;
  // The stored length is taken as the buffer size. A zero or negative length gives the empty text
  // without allocating.
  const int32_t len = store_.GetLen(SHOT, shot_, attr);
  if (len <= 0) return text;
  char* buffer = new char[len];
  if (store_.Get(DT_STR, buffer, len, SHOT, shot_, attr)) {
    // Forces a terminator into the last byte so AssignText stops inside the buffer even if the
    // stored bytes lack one. When Get fails, the text stays empty.
    buffer[len - 1] = 0;
    text.AssignText(buffer);
  }
  delete[] buffer;
  return text;
}

int32_t ShotReads::Count(int32_t attr) const {
  return Type(attr) == DT_LIS ? store_.GetCount(SHOT, shot_, attr) : 0;
}

bool ShotReads::Element(int32_t attr, int32_t index, int32_t type, void* out, int32_t len) const {
  // Zeroed first, so every false return leaves *out zeroed.
  memset(out, 0, len);
  // The element size must equal the caller's `len`, so a list of another element type is refused
  // rather than read with the wrong size.
  if (Type(attr) != DT_LIS || store_.GetLen(SHOT, shot_, attr) != len) return false;
  return store_.Get(type, out, len, SHOT, shot_, attr, index);
}

double ShotReads::Channel1(int32_t attr, int32_t frame, double missing) const {
  double v;
  // A one-component Channel call. `missing` is passed by address as the one-entry fallback array.
  Channel(attr, 1, frame, &missing, &v);
  return v;
}

void ShotReads::Channel(int32_t attr, int32_t ncomp, int32_t frame, const double* missing,
                        double* out) const {
  // Only a list whose element size is a GenKey is treated as a key channel. Anything else copies
  // the `ncomp` fallback values.
  if (Type(attr) != DT_LIS || store_.GetLen(SHOT, shot_, attr) != sizeof(GenKey)) {
    memcpy(out, missing, sizeof(double) * ncomp);
    return;
  }
  GenKeyTrack track(store_, ncomp, SHOT, shot_, attr);
  // One and two components have their own evaluators. Every other `ncomp` goes to the
  // three-component one.
  if (ncomp == 1) {
    out[0] = track.Eval1(frame);
  } else if (ncomp == 2) {
    track.Eval2(frame, out);
  } else {
    track.Eval3(frame, out);
  }
}

void ShotReads::KeyedChannel(int32_t attr, int32_t ncomp, int32_t frame, const double* missing,
                             double* out) const {
  // Count is 0 both for a non-list and for an empty key list. Channel would evaluate the empty
  // list's default element, but here the caller's `missing` answers instead.
  if (Count(attr) == 0) {
    memcpy(out, missing, sizeof(double) * ncomp);
    return;
  }
  Channel(attr, ncomp, frame, missing, out);
}

bool ShotReads::ChannelNeutral(int32_t attr, int32_t ncomp, const double* neutral) const {
  const int32_t keys = Count(attr);
  // Two or more keys are never neutral, whatever their values.
  if (keys > 1) return false;
  GenKey key;  // element 0 of an empty list is its default element
  if (!Element(attr, 0, DT_GENKEY, &key, sizeof(key))) return true;  // no channel: neutral
  for (int32_t c = 0; c < ncomp; ++c)
    if (!(key.v[c] == neutral[c])) return false;
  return true;
}

int32_t ShotReads::UsesAlpha() const {
  // For example, alpha level 1, keep-alpha 0 and pre-channel 5 give 1 through the last test alone.
  return Int(SHOT_ALFLEV) > 1 || Int(SHOT_KEEPALPHA) != 0 || Int(SHOT_PRECHAN) == 5 ? 1 : 0;
}

int32_t ShotReads::OutputDepth() const {
  // The -1 fallback separates an absent or negative output setting from a stored 0. For example,
  // output missing and SHOT_16BITSRC 2 gives 2, while a stored output of 0 gives 0.
  const int32_t out = Int(SHOT_16BITOUT, -1);
  return out < 0 ? Int(SHOT_16BITSRC) : out;
}

void ShotReads::Padding(double out[4]) const {
  // The four padding values are consecutive attributes starting at SHOT_PREPADL. A missing one
  // reads 0.
  for (int32_t i = 0; i < 4; ++i) out[i] = Double(SHOT_PREPADL + i);
}

void ShotReads::RegionOfInterest(int32_t frame, double out[4]) const {
  static const double centre[2] = {0, 0}, size[2] = {1, 1};
  // The centre fills out[0..1] and the size fills out[2..3]. Each falls back to its static default
  // separately when its channel has no keys.
  KeyedChannel(SHOT_PREROICTR, 2, frame, centre, out);
  KeyedChannel(SHOT_PREROISIZ, 2, frame, size, out + 2);
}

void ShotReads::Levels(int32_t frame, double out[3]) const {
  static const double neutral[3] = {0, 0.5, 1};
  KeyedChannel(SHOT_PRELEVTRK, 3, frame, neutral, out);
}

void ShotReads::ColorQuad(double out[4]) const {
  static const double neutral[4] = {0, 0, 1, 1};
  for (int32_t i = 0; i < 4; ++i) {
    // Count is re-read on every pass. An index past the list, or an element that is not an 8-byte
    // DT_DBL read, takes the neutral entry for that position.
    if (i >= Count(kShotCurveRangeAttr) || !Element(kShotCurveRangeAttr, i, DT_DBL, &out[i], 8))
      out[i] = neutral[i];
  }
}

void ShotReads::CurveKnots(int32_t c, int32_t frame, Tab<double>* xs, Tab<double>* ys) const {
  xs->Clear();
  ys->Clear();
  const int32_t attr = kShotCurvesAttr + c;
  // Each curve is a node attribute holding one item per control point. Any other type leaves both
  // tables empty.
  if (Type(attr) != DT_NOD) return;
  const int32_t points = store_.GetCount(SHOT, shot_, attr);
  for (int32_t p = 0; p < points; ++p) {
    double at[2] = {0, 0};
    // A point whose item is not a key list stays at (0, 0).
    if (store_.GetSafeType(SHOT, shot_, attr, p) == DT_LIS) {
      GenKeyItemTrack track(store_, 2, SHOT, shot_, attr, p);
      track.Eval2(frame, at);
    }
    char corner = 0;
    // The corner flag is read only for points with a neighbour on each side. So end points are
    // never doubled, and a curve of two points gives exactly two knots even when both are flagged.
    const bool interior = points >= 3 && p > 0 && p < points - 1;
    if (interior) Element(kShotCurveCornersAttr + c, p, DT_CHAR, &corner, 1);
    // For example, three points with the middle one a corner give four knots: the middle position
    // is appended twice.
    const int32_t times = interior && corner == 1 ? 2 : 1;
    for (int32_t k = 0; k < times; ++k) {
      xs->Append(at[0]);
      ys->Append(at[1]);
    }
  }
}

}  // namespace molt
