/*
 * Builds names for new and duplicated items by formatting numbered candidates until a caller's
 * predicate finds one free, cuts an underscore-and-digits suffix off a duplicate's name, and
 * searches a node kind's rows for an exact name.
 */
#include "scene/store_values.h"
#include "scene/item_names.h"

#include <cstring>

#include "scene/store_text.h"

namespace molt {

void FirstFreeName(const char* format, int first, const NameTaken& taken, StringBuf* out) {
  // Bounded only by the number of rows that can exist: each taken name is one row.
  for (int n = first;; ++n) {
    // On return `out` holds the last candidate tried, which is the free name; if `taken` answers
    // true for every candidate, the loop does not end.
    out->Format(format, n);
    if (!taken(out->Text())) return;
  }
}

void FirstFreeSuffixedName(const char* base, const NameTaken& taken, StringBuf* out) {
  for (int n = 1;; ++n) {
    out->Format("%s_%d", base, n);
    if (!taken(out->Text())) return;
  }
}

void DuplicateBaseName(const char* name, StringBuf* base) {
  const int32_t len = static_cast<int32_t>(std::strlen(name));
  int32_t i = len - 1;
  while (i >= 0 && name[i] >= '0' && name[i] <= '9') --i;
  // For "Box_12" the scan stops at index 3, so the first three characters give "Box"; an all-digit
  // name such as "12" leaves i at -1 and is kept whole.
  if (i >= 0 && name[i] == '_') {
    base->AssignTextMid(name, 0, i);
  } else {
    base->AssignText(name);
  }
}

bool RowNameExists(const SceneStore& store, int kind, int attribute, const char* name) {
  const int32_t rows = RowCount(store, kind);
  StringBuf text;
  // A kind with no rows gives false.
  for (int32_t r = 0; r < rows; ++r) {
    GetStoreText(store, &text, kind, r, attribute);
    if (std::strcmp(text.Text(), name) == 0) return true;
  }
  return false;
}

}  // namespace molt
