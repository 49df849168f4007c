// The XML writer: two spaces of indent per level, texts escaped.
#include <cstdio>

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

bool IsEscapedControl(unsigned char c) {
  return c <= 8 || c == 11 || c == 12 || (c >= 14 && c <= 31) || c == 127;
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
  bool has_text = HasText(text);
  if (has_text) XmlEncodeEntities(text.Text(), &escaped);
  if (children.Count() > 0) {
    std::fputs(">\n", stream);
    if (has_text) std::fprintf(stream, "%*s%s\n", depth + 2, "", escaped.Text());
    for (const XmlElement* child : children) child->Write(stream, depth + 2);
    std::fprintf(stream, "%*s</%s>\n", depth, "", name.Text());
  } else if (has_text) {
    std::fprintf(stream, ">%s</%s>\n", escaped.Text(), name.Text());
  } else {
    std::fputs("/>\n", stream);
  }
  return true;
}

bool XmlElement::WriteFile(const char* path) const {
  StringBuf temp;
  temp.Format("%s.tmp", path);
  std::FILE* stream = std::fopen(temp.Text(), "w");
  if (!stream) return false;
  if (name == "xml") {
    std::fputs("<?xml", stream);
    for (int32_t i = 0; i < attrNames.Count(); ++i) WriteAttrs(stream, i);
    std::fputs("?>\n", stream);
    if (!decl.Empty()) std::fprintf(stream, "<!%s>\n", decl.Text());
    // Normally exactly one child. Several are all written (the reader reads them back into
    // the same root) rather than silently dropped.
    for (const XmlElement* child : children) child->Write(stream, 0);
  } else {
    Write(stream, 0);
  }
  bool ok = !std::ferror(stream);
  ok = std::fclose(stream) == 0 && ok;
  if (ok) ok = std::rename(temp.Text(), path) == 0;
  if (!ok) std::remove(temp.Text());
  return ok;
}

}  // namespace molt
