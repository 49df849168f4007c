// The address under which the graph editor names one animated sub-channel whose keys can be
// selected. The scene keeps the key selection under these addresses (scene/key_selection.h),
// ordering and comparing them without knowing what the five numbers mean.
#pragma once

#include <cstdint>

namespace molt {

struct KeyAddress {
  int32_t table;  // scene node kind of the item
  int32_t row;    // row of that kind
  int32_t item;   // sub-item, -1 when unused
  int32_t code;   // part of the item (0-255, 255 the item itself)
  int32_t sub;    // sub-channel
};

}  // namespace molt
