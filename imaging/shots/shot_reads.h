// Reads of a shot row that frame requests need: plain values, key channels evaluated at a
// frame, and the compound settings (padding, region of interest, levels, colour curves). Every
// read tolerates an attribute the row lacks (an older scene): it answers the neutral value the
// caller names instead of reporting a broken path.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "foundation/tab.h"
#include "scene/scene_store.h"

namespace molt {

class ShotReads {
 public:
  ShotReads(SceneStore& store, int32_t shot) : store_(store), shot_(shot) {}

  int32_t Int(int32_t attr, int32_t missing = 0) const;
  double Double(int32_t attr, double missing = 0) const;
  StringBuf Text(int32_t attr) const;
  // Elements of a list attribute; 0 when it is missing.
  int32_t Count(int32_t attr) const;
  // Element `index` of a list of `len`-byte elements (the list's default element past its
  // end); false, with *out zeroed, when the attribute is not a list.
  bool Element(int32_t attr, int32_t index, int32_t type, void* out, int32_t len) const;

  // The key channel's first one to three components at the frame: the key on the frame, else
  // the spline through the keys, else (no keys) the list's default element. `missing` fills
  // the components when the row has no such channel.
  double Channel1(int32_t attr, int32_t frame, double missing) const;
  void Channel(int32_t attr, int32_t ncomp, int32_t frame, const double* missing,
               double* out) const;
  // As Channel, but a channel without keys answers `missing` too.
  void KeyedChannel(int32_t attr, int32_t ncomp, int32_t frame, const double* missing,
                    double* out) const;
  // Whether the channel has at most one key, whose value (or the default element when there is
  // none) equals `neutral` in its first ncomp components.
  bool ChannelNeutral(int32_t attr, int32_t ncomp, const double* neutral) const;

  // 1 when the shot uses alpha: more than one alpha level, keep-alpha, or the alpha channel
  // selected.
  int32_t UsesAlpha() const;
  // The store depth, or the processing depth when that is negative.
  int32_t OutputDepth() const;
  void Padding(double out[4]) const;
  // Centre x, centre y, width, height at the frame (0, 0, 1, 1 without keys).
  void RegionOfInterest(int32_t frame, double out[4]) const;
  // Black, middle, white at the frame (0, 0.5, 1 without keys).
  void Levels(int32_t frame, double out[3]) const;
  // The colour-curve range: input minimum, output minimum, input maximum, output maximum.
  void ColorQuad(double out[4]) const;
  // The knots of colour curve c (0 Y, 1 R, 2 G, 3 B, 4 S) at the frame: each control point's
  // position at the frame, interior corner points twice (none doubled below three points).
  void CurveKnots(int32_t c, int32_t frame, Tab<double>* xs, Tab<double>* ys) const;

 private:
  int32_t Type(int32_t attr) const;

  SceneStore& store_;
  int32_t shot_;
};

}  // namespace molt
