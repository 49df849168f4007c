// Names of new and duplicated scene items (cameras, objects, meshes, splines): the first free
// name of a numbered pattern, and the base a duplicate's name is made from.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"

namespace molt {

// Whether some row of a kind already has a name.
using NameTaken = std::function<bool(const char* name)>;

// The pattern (a printf format with one int, such as "Camera%02d" or "%s_%d" with the base
// put in first) formatted with n = first, first + 1, ..., the first result that is not taken.
void FirstFreeName(const char* format, int first, const NameTaken& taken, StringBuf* out);
// The same for a "%s_%d" pattern around a base text.
void FirstFreeSuffixedName(const char* base, const NameTaken& taken, StringBuf* out);

// The base of a duplicate's name: scanning from the last character backwards over digits, an
// underscore cuts the name there ("Box_12" and "Box_" give "Box"); any other character, or
// the start of the name, ends the scan without a cut ("Box12" stays whole).
void DuplicateBaseName(const char* name, StringBuf* base);

// True when some row of the node kind has exactly this text (byte for byte) in its string
// attribute `attribute`.
bool RowNameExists(const SceneStore& store, int kind, int attribute, const char* name);

}  // namespace molt
