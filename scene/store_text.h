// Texts in a store: a DT_STR datum holds the bytes of a text and its terminating NUL.
#pragma once

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

// The text of the string datum at the path. An empty slot, an index past the end of its table
// and a node of any other type read as the empty text; a payload without a NUL ends at its
// last byte.
void GetStoreText(const SceneStore& store, StringBuf* out, int a0, int a1 = -1, int a2 = -1,
                  int a3 = -1);

// Stores the text, with its NUL, as a new string datum at the path (undoable).
void SetStoreText(SceneStore& store, const char* text, int a0, int a1 = -1, int a2 = -1,
                  int a3 = -1);

}  // namespace molt
