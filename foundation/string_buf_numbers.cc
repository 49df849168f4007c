// Stepping the number of an image-sequence file name. The number is the run of digits that
// ends the name's base (before its extension, which is the text from the last '.' of the file
// part unless only digits follow that dot: "shot.0001" has none). Counting is done on the
// digits themselves, so a run of any length steps without overflow and keeps its width until
// it needs one more digit.
#include "foundation/string_buf.h"

namespace molt {

void StringBuf::IncrementFileNumber() {
  StringBuf drive, folder, base, ext;
  SplitPath(&drive, &folder, &base, &ext);
  const int32_t end = len_ - ext.Length();  // one past the base's last character
  char* text = heap_ ? heap_ : inline_;
  int32_t i = end - 1;
  const int32_t base_start = drive.Length() + folder.Length();
  for (; i >= base_start; --i) {
    char c = text[i];
    if (c >= '0' && c <= '8') {
      text[i] = static_cast<char>(c + 1);
      return;
    }
    if (c != '9') break;
    text[i] = '0';
  }
  // Every digit carried (or there were none): a '1' goes in front of the run.
  StringBuf out;
  out.AppendBytes(Text(), i + 1);
  out.AppendChar('1');
  out.AppendBytes(Text() + i + 1, len_ - (i + 1));
  Assign(out);
}

}  // namespace molt
