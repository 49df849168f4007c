// Numbered file names; see file_numbers.h.
#include "imaging/sequences/file_numbers.h"

#include <cstring>

#include "foundation/string_buf.h"

namespace molt {

bool IncrementFileNumberInPlace(char* name, size_t capacity) {
  StringBuf next(name);
  next.IncrementFileNumber();
  // The copy only happens after this check, so a name that would not fit is left as it was.
  if (static_cast<size_t>(next.Length()) + 1 > capacity) return false;
  memcpy(name, next.Text(), static_cast<size_t>(next.Length()) + 1);
  return true;
}

int32_t FindNumberRun(const char* text, int32_t* length) {
  *length = 0;
  int32_t i = static_cast<int32_t>(strlen(text)) - 1;
  while (i >= 0) {
    if (text[i] < '0' || text[i] > '9') {
      --i;
      continue;
    }
    int32_t end = i;
    while (i >= 0 && text[i] >= '0' && text[i] <= '9') --i;
    // Runs shorter than four digits are passed over and the scan goes on to the left: in
    // "a12b0003.x" it skips "12" only if a longer run is not found first, and here it returns 4
    // with length 4.
    if (end - i >= 4) {
      *length = end - i;
      return i + 1;
    }
  }
  return -1;
}

}  // namespace molt
