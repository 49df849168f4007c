// Consistency checks of the scene store. Its checks report under one source name whatever
// file of the store they sit in: "scene" for the node tree and the store's operations, "undo"
// for its undo manager. The _TEXT forms report a fixed text where the code's expression reads
// differently from the text the program has always shown.
#pragma once

#include "foundation/check.h"

#define MOLT_CHECK_SOURCE_TEXT(source, cond, text) \
  (static_cast<bool>(cond) || (::molt::AssertFailAt(text, source, __LINE__, __TIMESTAMP__), false))

#define SCENE_CHECK(expr) MOLT_CHECK_SOURCE_TEXT("scene", expr, #expr)
#define SCENE_CHECK_TEXT(cond, text) MOLT_CHECK_SOURCE_TEXT("scene", cond, text)
#define UNDO_CHECK(expr) MOLT_CHECK_SOURCE_TEXT("undo", expr, #expr)
#define UNDO_CHECK_TEXT(cond, text) MOLT_CHECK_SOURCE_TEXT("undo", cond, text)
