/*
 * Reads and writes texts kept as DT_STR datums: the reader clears the buffer first, so any path
 * that does not name a string yields the empty text, and the writer's length counts the
 * terminating NUL, as strlen+1.
 */
#include "scene/store_text.h"

#include <cstring>

namespace molt {

void GetStoreText(const SceneStore& store, StringBuf* out, int a0, int a1, int a2, int a3) {
  out->Clear();
  if (store.GetSafeType(a0, a1, a2, a3) != DT_STR) return;
  const int32_t len = store.GetLen(a0, a1, a2, a3);
  const auto* text = static_cast<const char*>(store.DatumPtr(DT_STR, len, a0, a1, a2, a3));
  if (text && len > 0) out->AppendBytes(text, static_cast<int32_t>(strnlen(text, len)));
}

void SetStoreText(SceneStore& store, const char* text, int a0, int a1, int a2, int a3) {
  store.Set(DT_STR, text, static_cast<int32_t>(std::strlen(text)) + 1, a0, a1, a2, a3);
}

}  // namespace molt
