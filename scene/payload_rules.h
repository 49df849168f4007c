// What the tree file container knows about each payload type: how a file of the opposite byte
// order is corrected, which sizes are checked on reading, and how payloads of older, shorter
// sizes are upgraded. The rules apply alike to a datum's payload and to one list element.
#pragma once

#include <cstdint>

#include "scene/datum_types.h"

namespace molt {

// Reverses the multi-byte values of one payload of `type` in place, by the layout of the type.
// Only whole values inside `size` bytes are touched, so a payload shorter than its type's
// layout is never read or written past its end; types without multi-byte values, and codes
// this program does not know, are left as they are. Applying it twice restores the bytes.
void SwapPayload(DatumType type, uint8_t* bytes, int64_t size);

// The size check and upgrade rule of `type` for a payload of `len` bytes read from a file:
// the length the payload has after its upgrade (`len` when nothing changes), or -1 when the
// type has a fixed size and `len` is neither that nor an older size it is upgraded from. A
// file holding such a value is damaged: the store's readers take every fixed-size value to
// have its size. (Floats and HexKeys are checked in files of either byte order, so that what
// reads in one order reads in the other.)
int32_t CheckPayloadLength(DatumType type, int32_t len);

// Converts one payload of `old_len` bytes to `new_len` = CheckPayloadLength(type, old_len):
// an OldTransformKey of 100 or FOVKey of 12 bytes gains four zero bytes at its end; a
// CoarseCoef of 164 bytes moves bytes 4..163 to 8..167 (the four unused bytes become zero);
// a CoarseCoef of any other size becomes 168 zero bytes. `out` holds new_len bytes and must
// not overlap `in`.
void UpgradePayload(DatumType type, const uint8_t* in, int32_t old_len, uint8_t* out,
                    int32_t new_len);

// False when the upgrade of a payload of `old_len` bytes keeps none of its bytes (a CoarseCoef
// of an unknown size), so that the reader need not keep them.
bool UpgradeKeepsPayload(DatumType type, int32_t old_len);

}  // namespace molt
