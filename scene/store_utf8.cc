// Re-encoding the texts of older scenes and preference files, written in a Windows code page
// before texts were stored as UTF-8.
#include <cstdlib>
#include <cstring>

#include "scene/scene_store.h"
#include "scene/store_records.h"
#include "script/code_page.h"

namespace molt {
namespace {

constexpr int kCodePageUtf8 = 65001;

bool HasHighByte(const char* text) {
  for (; *text; ++text)
    if (static_cast<unsigned char>(*text) >= 0x80) return true;
  return false;
}

}  // namespace

int32_t SceneStore::ConvertStringsToUtf8(int code_page, NodeTab* table) {
  if (code_page == kCodePageUtf8) return 0;
  if (!table) table = root_;
  int32_t changed = 0;
  for (int32_t i = 0; i < table->Count(); ++i) {
    NodeHdr* np = table->Slots()[i];
    if (!np) continue;
    if (np->Type() == DT_NOD) {
      changed += ConvertStringsToUtf8(code_page, static_cast<NodeTab*>(np));
      continue;
    }
    if (np->Type() != DT_STR) continue;
    auto* datum = static_cast<Datum*>(np);
    const int32_t len = datum->Elem_Len();
    if (len <= 0) continue;
    // The text as stored, ended at its last byte whatever the payload holds.
    char* text = static_cast<char*>(std::malloc(len));
    if (!text) continue;
    std::memcpy(text, datum->Payload(), len);
    text[len - 1] = 0;
    if (HasHighByte(text)) {
      char* converted = ToUtf8FromCodePage(text, code_page);
      if (converted && std::strcmp(converted, text) != 0) {
        const int32_t size = static_cast<int32_t>(std::strlen(converted)) + 1;
        UndoPut(new NTabChgUndo(table, i, new Datum(DT_STR, size, converted)));
        ++changed;
      }
      std::free(converted);
    }
    std::free(text);
  }
  return changed;
}

}  // namespace molt
