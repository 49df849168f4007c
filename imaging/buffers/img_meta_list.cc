// Sorted text pairs; see img_meta_list.h.
#include "imaging/buffers/img_meta_list.h"

#include <cstdlib>
#include <cstring>

namespace molt {

namespace {

// A heap copy of the text; a text that cannot be copied becomes the empty text, so that a
// lookup never meets a null key or value.
char* CopyText(const char* text) {
  char* copy = strdup(text ? text : "");
  return copy ? copy : static_cast<char*>(calloc(1, 1));
}

}  // namespace

ImgMetaList::~ImgMetaList() {
  for (ImgMetaPair* pair : pairs_) {
    free(pair->key);
    free(pair->value);
    free(pair);
  }
}

int32_t ImgMetaList::Search(const char* key) const {
  int32_t lo = 0;
  int32_t hi = pairs_.Count() - 1;
  const ImgMetaPair* const* items = pairs_.Data();
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = strcmp(items[mid]->key, key);
    if (c == 0) return mid;
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -lo - 1;
}

int32_t ImgMetaList::Find(const char* key) const {
  int32_t at = Search(key ? key : "");
  return at >= 0 ? at : -1;
}

void ImgMetaList::Set(const char* key, const char* value) {
  if (!key) key = "";
  int32_t at = Search(key);
  if (at >= 0) {
    char* copy = CopyText(value);
    if (!copy) return;
    free(pairs_[at]->value);
    pairs_[at]->value = copy;
    return;
  }
  auto* pair = static_cast<ImgMetaPair*>(malloc(sizeof(ImgMetaPair)));
  if (!pair) return;
  pair->key = CopyText(key);
  pair->value = CopyText(value);
  if (!pair->key || !pair->value) {
    free(pair->key);
    free(pair->value);
    free(pair);
    return;
  }
  pairs_.Insert(-at - 1, pair);
}

void ImgMetaList::Merge(const ImgMetaList* other) {
  if (!other || other == this) return;
  for (const ImgMetaPair* pair : other->pairs_) Set(pair->key, pair->value);
}

}  // namespace molt
