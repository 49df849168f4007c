// The tuning constants as their readers include them: the store (tracking/config/) and the
// four-character codes of its sets and constants.
#pragma once

#include <cstdint>

#include "tracking/config/config_store.h"

namespace molt {

// The code of four characters, first character in the most significant byte: FourCC("glob")
// equals ConfigCode("glob").
constexpr int32_t FourCC(const char (&s)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(s[3])));
}

}  // namespace molt
