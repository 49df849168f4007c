// ImgMetaList: the text metadata pairs that image buffers and reader frames carry (exposure,
// focal length, frame rate, time stamps...). Keys are unique and kept sorted in byte order (as
// strcmp compares), so lookups are binary searches. Keys and values are copies on the C heap,
// because buffers made by the reader libraries are freed by the program and the other way
// round.
#pragma once

#include <cstdint>

#include "foundation/tab.h"

namespace molt {

struct ImgMetaPair {
  char* key;
  char* value;
};

class ImgMetaList {
 public:
  ImgMetaList() = default;
  ~ImgMetaList();
  ImgMetaList(const ImgMetaList&) = delete;
  ImgMetaList& operator=(const ImgMetaList&) = delete;

  int32_t Count() const { return pairs_.Count(); }
  // Key and value of pair i; an index at or past Count() is a consistency failure.
  const char* Key(int32_t i) const {
    const ImgMetaPair* pair = pairs_[i];
    return pair ? pair->key : "";
  }
  const char* Value(int32_t i) const {
    const ImgMetaPair* pair = pairs_[i];
    return pair ? pair->value : "";
  }

  // Index of the pair with this key, or -1.
  int32_t Find(const char* key) const;
  // Replaces the value of an existing key, or inserts a new pair at its sorted place.
  void Set(const char* key, const char* value);
  // Set of every pair of `other`, in its order: shared keys take other's values.
  void Merge(const ImgMetaList* other);

 private:
  // Index of the key, or -(insertion point) - 1 when absent.
  int32_t Search(const char* key) const;

  Tab<ImgMetaPair*> pairs_;
};

}  // namespace molt
