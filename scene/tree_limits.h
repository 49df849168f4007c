// Limits the tree file reader and writer share (internal to the container). A tree that passes
// the writer's limits always reads back.
#pragma once

#include <cstdint>

namespace molt {

// Bytes handed to one zlib read or write call: zlib takes int lengths.
inline constexpr int64_t kTreeFileMaxCall = 0x1000000;

// The largest entry kind or element type a file may carry. Codes above the last known type are
// kept as opaque datums for newer releases; anything beyond this is not a tree file.
inline constexpr int32_t kTreeFileMaxType = 0xFFFF;

// How deep tables may nest below the root. Scenes and preferences use a handful of levels; the
// bound keeps the recursive reader, writer and destructor well inside the stack.
inline constexpr int kTreeFileMaxDepth = 200;

}  // namespace molt
