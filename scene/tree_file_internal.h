// Shared parts of the tree file reader, writer and dump (internal to the container).
#pragma once

#include "scene/node_tree.h"

namespace molt {

// Sets the text TreeFileErrorText returns ("" clears it).
void SetTreeFileErrorText(const char* text);
void FormatTreeFileErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The pause before the second attempt to open a file for reading.
int TreeFileRetryDelayMs();

// The node's class, or null. Type() alone cannot tell a datum whose payload type reads DT_NOD
// or DT_LIS (an untyped or mistyped value) from a table or a list, so those two ask the class.
inline const NodeTab* AsTable(const NodeHdr& node) {
  return node.Type() == DT_NOD ? dynamic_cast<const NodeTab*>(&node) : nullptr;
}
inline const ListHdr* AsList(const NodeHdr& node) {
  return node.Type() == DT_LIS ? dynamic_cast<const ListHdr*>(&node) : nullptr;
}
inline const Datum* AsDatum(const NodeHdr& node) {
  const DatumType type = node.Type();
  return type == DT_NOD || type == DT_LIS ? dynamic_cast<const Datum*>(&node)
                                          : static_cast<const Datum*>(&node);
}

}  // namespace molt
