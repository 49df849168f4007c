// Deep comparison of two XML element trees as a reader sees them: names, declarations,
// attributes in order, children in order, and texts without the blanks (space, tab, LF) around
// them, which the writer lays out anew. Shared by the tests and the XML fuzz target.
#pragma once

#include <string>

#include "foundation/xml.h"

namespace molt {

inline std::string XmlTrimmedText(const StringBuf& text) {
  std::string s(text.Text());
  const char* blanks = " \t\n";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Empty when the trees read the same, else where they first differ ("/lens/0: name a vs b").
inline std::string XmlDifference(const XmlElement* a, const XmlElement* b,
                                 const std::string& at = "") {
  const std::string here = at + "/" + a->name.Text();
  if (!(a->name == b->name.Text())) return here + ": name vs " + b->name.Text();
  if (!(a->decl == b->decl.Text())) return here + ": declarations differ";
  if (XmlTrimmedText(a->text) != XmlTrimmedText(b->text)) return here + ": texts differ";
  if (a->attrNames.Count() != b->attrNames.Count()) return here + ": attribute counts differ";
  for (int32_t i = 0; i < a->attrNames.Count(); ++i) {
    if (!(*a->attrNames[i] == b->attrNames[i]->Text()) ||
        !(*a->attrValues[i] == b->attrValues[i]->Text())) {
      return here + ": attribute " + std::to_string(i) + " differs";
    }
  }
  if (a->children.Count() != b->children.Count()) return here + ": child counts differ";
  for (int32_t i = 0; i < a->children.Count(); ++i) {
    std::string diff = XmlDifference(a->children[i], b->children[i], here);
    if (!diff.empty()) return diff;
  }
  return "";
}

}  // namespace molt
