// The XML writer: two spaces of indent per level, texts escaped.
#include <cstdio>

#include "foundation/safe_save.h"
#include "foundation/xml.h"

namespace molt {
namespace {

// Text made only of blanks (the line breaks and indents between elements) is not written.
bool HasText(const StringBuf& text) {
  for (const char* p = text.Text(); *p; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\n') return true;
  }
  return false;
}

bool IsLayoutBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Removes the blanks (space, tab, LF) at both ends of a text.
void TrimLayoutBlanks(StringBuf* text) {
  const char* t = text->Text();
  int32_t first = 0, last = text->Length();
  while (first < last && IsLayoutBlank(t[first])) ++first;
  while (last > first && IsLayoutBlank(t[last - 1])) --last;
  StringBuf kept;
  kept.AssignTextMid(t, first, last - first);
  text->Assign(kept);
}

// Control bytes are written as references. So is CR, which the reader would take for a line
// end and turn into LF; tab and LF are written as they are.
bool IsEscapedControl(unsigned char c) {
  return c <= 8 || (c >= 11 && c <= 31) || c == 127;
}

// Whether a root named "xml" can be written as the "<?xml ...?>" line it stands for: such a
// line holds no text, and an attribute name beginning with "?" would end it early. (A root
// read from a file whose document element is itself named "xml" may have either; it is then
// written as that element, which reads back the same.)
bool FitsDeclarationLine(const XmlElement& root) {
  if (HasText(root.text)) return false;
  for (const StringBuf* attr : root.attrNames) {
    if (attr->CharAt(0) == '?') return false;
  }
  return true;
}

}  // namespace

void XmlEncodeEntities(const char* text, StringBuf* out) {
  out->Clear();
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    switch (*p) {
      case '&': out->AppendText("&amp;"); break;
      case '<': out->AppendText("&lt;"); break;
      case '>': out->AppendText("&gt;"); break;
      case '"': out->AppendText("&quot;"); break;
      case '\'': out->AppendText("&apos;"); break;
      default:
        if (IsEscapedControl(*p)) {
          out->AppendText("&#");
          out->AppendInt(*p);
          out->AppendChar(';');
        } else {
          out->AppendChar(*p);
        }
    }
  }
}

void XmlElement::WriteAttrs(std::FILE* stream, int32_t index) const {
  StringBuf escaped;
  XmlEncodeEntities(attrValues[index]->Text(), &escaped);
  std::fprintf(stream, " %s=\"%s\"", attrNames[index]->Text(), escaped.Text());
}

bool XmlElement::Write(std::FILE* stream, int depth) const {
  std::fprintf(stream, "%*s<%s", depth, "", name.Text());
  for (int32_t i = 0; i < attrNames.Count(); ++i) WriteAttrs(stream, i);
  StringBuf escaped;
  const bool has_text = HasText(text);
  if (children.Count() > 0 || !decl.Empty()) {
    std::fputs(">\n", stream);
    // Declarations met inside an element read back into it from any place between its tags.
    if (!decl.Empty()) std::fprintf(stream, "%*s<!%s>\n", depth + 2, "", decl.Text());
    if (has_text) {
      // On a line of its own between the tags the text's surrounding blanks are layout: the
      // reader would take the new line and indent in with the text, and every save would add
      // more of them.
      StringBuf trimmed(text);
      TrimLayoutBlanks(&trimmed);
      XmlEncodeEntities(trimmed.Text(), &escaped);
      std::fprintf(stream, "%*s%s\n", depth + 2, "", escaped.Text());
    }
    for (const XmlElement* child : children) child->Write(stream, depth + 2);
    std::fprintf(stream, "%*s</%s>\n", depth, "", name.Text());
  } else if (has_text) {
    XmlEncodeEntities(text.Text(), &escaped);
    std::fprintf(stream, ">%s</%s>\n", escaped.Text(), name.Text());
  } else {
    std::fputs("/>\n", stream);
  }
  return true;
}

bool XmlElement::WriteDocument(std::FILE* stream) const {
  const bool declaration = name == "xml" && FitsDeclarationLine(*this);
  if (declaration || name.Empty()) {
    // The root stands for the document: the "<?xml" line when it came from one, then its
    // declarations, then its elements (normally one; several are all written rather than
    // dropped, and read back into the same root).
    if (declaration) {
      std::fputs("<?xml", stream);
      for (int32_t i = 0; i < attrNames.Count(); ++i) WriteAttrs(stream, i);
      std::fputs("?>\n", stream);
    }
    if (!decl.Empty()) std::fprintf(stream, "<!%s>\n", decl.Text());
    for (const XmlElement* child : children) child->Write(stream, 0);
  } else {
    Write(stream, 0);
  }
  return !std::ferror(stream);
}

bool XmlElement::WriteFile(const char* path) const {
  SafeSave save;
  if (!save.Begin(path)) return false;
  std::FILE* stream = save.Stream();
  if (!stream) return false;
  WriteDocument(stream);
  return save.Commit();  // also fails when the stream reported an error
}

}  // namespace molt
