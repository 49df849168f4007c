// Blip: one candidate feature spot on one frame of a shot, as the detectors write it and the
// linking and peeling read it. The record is 32 bytes and is stored as it is in the scene
// file (datum type 15), so its layout never changes.
//
// Positions are normalised: u runs from -1 at the left edge of the image to +1 at the right
// edge, v from -1 at the top to +1 at the bottom; pixel column x (0 = first, fractional
// allowed) is stored as (x + 0.5) * 2 / width - 1.
#pragma once

#include <cstdint>

namespace molt {

struct Blip {
  int64_t trk;         // unique id of the tracker made from this blip; -1 none
  float u;             // normalised horizontal position
  float v;             // normalised vertical position
  int32_t previous;    // index in the trail's previous frame's list; -1 none
  int32_t following;   // index in the trail's next frame's list; -1 none
  int16_t type;        // BLIP_* bits; negative: an empty element (no blip)
  int16_t size;        // horizontal size (odd) of the filter that found it; 0 for corners
  uint16_t amplitude;  // strength 0..65535; amplitude / 65535 is its figure of merit
  int16_t obj;         // camera or moving object it was assigned to; -1 none
};
static_assert(sizeof(Blip) == 32, "the blip record is part of the scene file");

// Bits of Blip::type.
inline constexpr int16_t BLIP_LIGHT = 0x0001;   // a local maximum; clear: a local minimum
inline constexpr int16_t BLIP_NEURAL = 0x0040;  // found by the neural-net detector
inline constexpr int16_t BLIP_CORNER = 0x2000;  // a corner; bits 0-4 and 5-9 hold directions
inline constexpr int16_t BLIP_BIG = 0x4000;     // found by the large-size pass

// Node kind of the scene store that holds the blip lists: (7, shot, frame) is a list of Blip.
inline constexpr int32_t kBlipNodeKind = 7;
// Datum type and element length of the lists.
inline constexpr int32_t kBlipDatumType = 15;
inline constexpr int32_t kBlipLen = static_cast<int32_t>(sizeof(Blip));

// The default element of every blip list: what a read past the end returns and what fills a
// list grown by writing beyond its end.
constexpr Blip DefaultBlip() { return Blip{-1, 0.0f, 0.0f, -1, -1, -1, 0, 0, -1}; }

// Whether an element holds a blip (its type is not negative).
constexpr bool IsBlip(const Blip& b) { return b.type >= 0; }

// Normalised coordinate of pixel column (or row) x, fractional allowed, across `size` pixels,
// and back.
constexpr double NormalFromPixel(double x, int32_t size) { return (x + 0.5) * 2.0 / size - 1.0; }
constexpr double PixelFromNormal(double c, int32_t size) { return (c + 1.0) * 0.5 * size - 0.5; }

}  // namespace molt
