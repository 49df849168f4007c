// The per-frame elements of a camera's or moving object's channels: a path element (HexKey),
// a field-of-view element (FovKey) and a path element read as a transform (XformKey). Their
// layouts are stored byte for byte in the scene.
//
// List element i belongs to frame i. A channel's elements carry a valid state: 0 no value at
// this frame, 1 a value (interpolated or copied), 2 a key.
#pragma once

#include <cstdint>

#include "foundation/transform.h"

namespace molt {

inline constexpr int32_t kNoValue = 0;
inline constexpr int32_t kValue = 1;
inline constexpr int32_t kKey = 2;

// Path element (datum type DT_HEXKEY, 56 bytes). keytypes: bit c (c = 0..5 for x, y, z, pan,
// tilt, roll) set = a linear key in channel c (an interpolation segment ends here), clear = a
// smooth key; bit 8 + c set = channel c is not keyed by this key.
struct HexKey {
  double x = 0, y = 0, z = 0;
  double pan = 0, tilt = 0, roll = 0;
  int32_t valid = kNoValue;
  int32_t keytypes = 0;

  // Channel c: 0 x, 1 y, 2 z, 3 pan, 4 tilt, 5 roll.
  double Channel(int c) const {
    switch (c) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return pan;
      case 4: return tilt;
      default: return roll;
    }
  }
  void SetChannel(int c, double v) {
    switch (c) {
      case 0: x = v; break;
      case 1: y = v; break;
      case 2: z = v; break;
      case 3: pan = v; break;
      case 4: tilt = v; break;
      default: roll = v; break;
    }
  }
};
static_assert(sizeof(HexKey) == 56, "HexKey is stored byte for byte");

// Keytype bits.
inline constexpr int32_t kLinearChannels = 0x3F;     // the six linear-key bits
inline constexpr int32_t kUnkeyedChannels = 0x3F00;  // the six not-keyed bits
inline constexpr int32_t kUnkeyedPosition = 0x700;   // bits 8-10
inline constexpr int32_t kUnkeyedRotation = 0x3800;  // bits 11-13

// Field-of-view element (datum type DT_FOVKEY, 16 bytes): the full horizontal angle in
// radians; keytype 1 is a linear key, any other value a smooth one.
struct FovKey {
  double fov = 0;
  int32_t valid = kNoValue;
  int32_t keytype = 1;
};
static_assert(sizeof(FovKey) == 16, "FovKey is stored byte for byte");

// A path element as a transform (datum type DT_OLDXFORMKEY, 104 bytes).
struct XformKey {
  Transform xform;
  int32_t valid = kNoValue;
  int32_t keytypes = 0;
};
static_assert(sizeof(XformKey) == 104, "XformKey is stored byte for byte");

// Which path list an operation reads or writes.
enum PathMode : int32_t {
  kPathSolved = 0,
  kPathSeed = 1,
  // The solved path when it has elements, else the seed; reading replaces a solved element
  // without a value by the seed element of the same frame.
  kPathBest = 2,
  // The path the views show: the seed path when ObjAxs::ShowsSeedPath, else the solved one.
  kPathShown = 3,
};

// Flags of the key deletions, the same everywhere: every key in the shot's range, every key
// from the frame on, otherwise the key at the frame.
inline constexpr int kDeleteEveryKey = 8;
inline constexpr int kDeleteFromFrame = 4;

}  // namespace molt
