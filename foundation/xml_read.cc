// The XML reader: a recursive parser over a byte buffer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/xml.h"

namespace molt {
namespace {

constexpr int kEnd = XmlInput::kEnd;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the number of a numeric reference ("#65", "#x41", "#X41"; the digits may be followed
// by letters, which are ignored). False when no digit follows.
bool NumericValue(const char* name, int64_t* value) {
  const char* p = name + 1;
  int base = 10;
  if (!IsDigit(*p) && (*p == 'x' || *p == 'X')) {
    base = 16;
    ++p;
  }
  int64_t v = 0;
  int digits = 0;
  for (int d; (d = base == 16 ? HexValue(*p) : (IsDigit(*p) ? *p - '0' : -1)) >= 0; ++p) {
    if (v <= 0x10FFFF) v = v * base + d;  // anything larger is out of range anyway
    ++digits;
  }
  *value = v;
  return digits > 0;
}

void AppendNumeric(int64_t value, StringBuf* out) {
  if (value == 0) return;
  if (value <= 255) {
    out->AppendChar(static_cast<int>(value));
  } else if (value <= 0x10FFFF && (value < 0xD800 || value >= 0xE000)) {
    out->AppendUtf8(static_cast<int32_t>(value));
  } else {
    out->AppendChar('?');
  }
}

// Texts are collected in std::string, which grows geometrically: a StringBuf grown byte by
// byte may copy itself at every step, quadratic on a long hostile input.
void AppendTo(const std::string& bytes, StringBuf* out) {
  out->AppendBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

StringBuf ToStringBuf(const std::string& bytes) {
  StringBuf out;
  AppendTo(bytes, &out);
  return out;
}

class Parser {
 public:
  explicit Parser(XmlInput& in) : in_(in) {}

  // Reads bytes into e until its end tag (or, at the document level, the end of the input).
  bool Parse(XmlElement* e, int depth);
  const StringBuf& error() const { return error_; }

 private:
  bool Fail(const char* format, const char* a = "", const char* b = "");
  int SkipBlanks();
  bool ReadStartTag(XmlElement* parent, int depth);
  bool ReadEndTag(XmlElement* e, int depth);
  bool ReadInstruction(XmlElement* e, int depth);
  bool SkipInstruction();
  bool ReadDecl(XmlElement* e);
  bool ReadAttr(XmlElement* e);

  XmlInput& in_;
  StringBuf error_;
};

bool Parser::Fail(const char* format, const char* a, const char* b) {
  if (error_.Empty()) {
    StringBuf what;
    what.Format(format, a, b);
    error_.Format("line %lld: %s", static_cast<long long>(in_.Line()), what.Text());
  }
  return false;
}

// Skips blanks, and NUL bytes, which are dropped wherever they are: a NUL must not hide what
// follows it ("<a/\0/b=...>" would otherwise give an attribute named "/b", which reads back
// as the empty-element mark and "b").
int Parser::SkipBlanks() {
  int c;
  do {
    c = in_.Get();
  } while (IsBlank(c) || c == 0);
  return c;
}

bool Parser::Parse(XmlElement* e, int depth) {
  std::string buffer;
  for (;;) {
    int c = in_.Get();
    if (c == kEnd) {
      // The document level ends with its input; an open element is a truncated file.
      if (depth > 0) return Fail("the input ends inside <%s>", e->name.Text());
      return true;
    }
    if (c == '&') {
      StringBuf entity;
      XmlDecodeEntities(in_, &entity);
      buffer.append(entity.Text(), entity.Length());
      continue;
    }
    if (c == '\r') {
      if (in_.Get() != '\n') in_.Unget();
      buffer += '\n';
      continue;
    }
    if (c == 0) continue;  // a NUL would cut the text short
    if (c != '<') {
      buffer += static_cast<char>(c);
      continue;
    }
    c = in_.Get();
    if (c == kEnd) return Fail("the input ends after \"<\"");
    if (c == '?') {
      if (!ReadInstruction(e, depth)) return false;
      continue;
    }
    if (c == '!') {
      if (!ReadDecl(e)) return false;
      continue;
    }
    in_.Unget();
    c = SkipBlanks();
    if (c == kEnd) return Fail("the input ends inside a tag");
    if (c == '/') {
      AppendTo(buffer, &e->text);
      return ReadEndTag(e, depth);
    }
    in_.Unget();
    if (!ReadStartTag(e, depth)) return false;
  }
}

bool Parser::ReadEndTag(XmlElement* e, int depth) {
  std::string tag;
  for (int c; (c = in_.Get()) != '>';) {
    if (c == kEnd) return Fail("the input ends inside the end tag </%s", tag.c_str());
    if (!IsBlank(c) && c != 0) tag += static_cast<char>(c);
  }
  // The document level has no end tag, whatever its "<?xml" instruction named it.
  if (depth == 0 || tag.empty() || !(e->name == tag.c_str())) {
    if (depth == 0 || e->name.Empty()) {
      return Fail("end tag </%s> without a start tag", tag.c_str());
    }
    return Fail("end tag </%s> does not match <%s>", tag.c_str(), e->name.Text());
  }
  return true;
}

bool Parser::ReadStartTag(XmlElement* parent, int depth) {
  auto* child = new XmlElement;
  std::string tag;
  int c;
  while ((c = in_.Get()) != kEnd && !IsBlank(c) && c != '/' && c != '>') {
    if (c != 0) tag += static_cast<char>(c);
  }
  in_.Unget();
  child->name = ToStringBuf(tag);
  bool ok = true;
  bool empty = false;
  if (c == kEnd) {
    ok = Fail("the input ends inside the tag <%s", child->name.Text());
  } else if (child->name.Empty()) {
    ok = Fail("a tag without a name");
  } else if (tag[0] == '!' || tag[0] == '?') {
    // "< !x>" would be written back as a declaration, "< ?x>" as an instruction.
    ok = Fail("a tag name cannot begin with \"%s\"", tag.substr(0, 1).c_str());
  } else if (depth + 1 > kXmlMaxDepth) {
    ok = Fail("elements are nested more than %s deep", std::to_string(kXmlMaxDepth).c_str());
  }
  while (ok) {
    c = SkipBlanks();
    if (c == kEnd) {
      ok = Fail("the input ends inside the tag <%s", child->name.Text());
    } else if (c == '/') {
      empty = true;
    } else if (c == '>') {
      break;
    } else {
      in_.Unget();
      ok = ReadAttr(child);
    }
  }
  if (ok && !empty) ok = Parse(child, depth + 1);
  if (!ok) {
    child->Release();
    return false;
  }
  parent->children.Append(child);
  return true;
}

// "<?xml attr="value" ...?>" at the start of the document names the document "xml" and gives it
// the attributes, which the writer puts back on that line. Any other instruction (a style
// sheet, a second "<?xml", one inside an element) says nothing this tree can hold: it is
// skipped, so that it renames nothing.
bool Parser::ReadInstruction(XmlElement* e, int depth) {
  std::string target;
  int c;
  while ((c = in_.Get()) != kEnd && !IsBlank(c) && c != '>' && c != '?') {
    if (c != 0) target += static_cast<char>(c);
  }
  in_.Unget();
  const bool names_document = depth == 0 && target == "xml" && e->name.Empty() &&
                              e->attrNames.Count() == 0 && e->children.Count() == 0;
  if (!names_document) return SkipInstruction();
  e->name = ToStringBuf(target);
  for (;;) {
    c = SkipBlanks();
    if (c == kEnd) return Fail("the input ends inside <?%s", e->name.Text());
    if (c == '?') {
      if (in_.Get() != '>') return Fail("\"?\" not followed by \">\" in <?%s", e->name.Text());
      return true;
    }
    in_.Unget();
    if (!ReadAttr(e)) return false;
  }
}

// Reads up to and including the "?>" that ends an instruction.
bool Parser::SkipInstruction() {
  for (int c = in_.Get(), previous = 0; c != kEnd; previous = c, c = in_.Get()) {
    if (previous == '?' && c == '>') return true;
  }
  return Fail("the input ends inside a \"<?\" instruction");
}

// "<!...>": a comment is dropped; anything else is kept in decl. Both end at the first ">".
bool Parser::ReadDecl(XmlElement* e) {
  std::string body;
  for (int c; (c = in_.Get()) != '>';) {
    if (c == kEnd) return Fail("the input ends inside a \"<!\" declaration or comment");
    if (c != 0) body += static_cast<char>(c);
  }
  size_t n = body.size();
  if (n > 3 && body.compare(0, 2, "--") == 0 && body.compare(n - 2, 2, "--") == 0) return true;
  if (!e->decl.Empty()) e->decl.AppendText("><!");
  AppendTo(body, &e->decl);
  return true;
}

// One attribute, the input at the first byte of its name: name="value".
bool Parser::ReadAttr(XmlElement* e) {
  std::string attr_name;
  int c;
  while ((c = in_.Get()) != '=') {
    if (c == kEnd || c == '>') {
      return Fail("attribute %s of <%s> has no value", attr_name.c_str(), e->name.Text());
    }
    if (!IsBlank(c) && c != 0) attr_name += static_cast<char>(c);
  }
  if (attr_name.empty()) return Fail("an attribute without a name in <%s>", e->name.Text());
  if (SkipBlanks() != '"') {
    return Fail("the value of attribute %s of <%s> is not in double quotes", attr_name.c_str(),
                e->name.Text());
  }
  std::string value;
  while ((c = in_.Get()) != '"') {
    if (c == kEnd) {
      return Fail("the input ends inside the value of attribute %s", attr_name.c_str());
    }
    if (c == '&') {
      StringBuf entity;
      XmlDecodeEntities(in_, &entity);
      value.append(entity.Text(), entity.Length());
    } else if (c != 0) {
      value += static_cast<char>(c);
    }
  }
  e->AddAttr(attr_name.c_str(), value.c_str());
  return true;
}

}  // namespace

int64_t XmlInput::Line() const {
  int64_t line = 1;
  for (int64_t i = 0; i < pos_; ++i) line += data_[i] == '\n';
  return line;
}

void XmlDecodeEntities(XmlInput& in, StringBuf* out) {
  std::string name;
  for (;;) {
    int c = in.Get();
    if (c == ';' || c == kEnd) break;
    bool numeric = !name.empty() && name[0] == '#';
    if (!(IsLetter(c) || (name.empty() && c == '#') || (numeric && IsDigit(c)))) {
      out->AppendChar('&');
      AppendTo(name, out);
      in.Unget();
      return;
    }
    name += static_cast<char>(c);
  }
  int64_t value;
  if (!name.empty() && name[0] == '#') {
    if (NumericValue(name.c_str(), &value)) {
      AppendNumeric(value, out);
    } else {
      out->AppendChar('?');
    }
  } else if (name == "amp") {
    out->AppendChar('&');
  } else if (name == "lt") {
    out->AppendChar('<');
  } else if (name == "gt") {
    out->AppendChar('>');
  } else if (name == "quot") {
    out->AppendChar('"');
  } else if (name == "apos") {
    out->AppendChar('\'');
  } else {
    out->AppendChar('?');
  }
}

bool XmlElement::ReadText(const char* data, int64_t size, StringBuf* error) {
  if (size >= INT32_MAX) {  // texts are StringBufs, whose lengths are 32-bit
    if (error) error->AssignText("the input is too large");
    return false;
  }
  XmlInput in(data, size);
  Parser parser(in);
  if (!parser.Parse(this, 0)) {
    if (error) error->Assign(parser.error());
    return false;
  }
  if (name.Empty() && decl.Empty() && children.Count() == 0) {
    if (error) error->AssignText("no element found");
    return false;
  }
  // A document without "<?xml ...?>" or declaration: its element becomes this one.
  if (name.Empty() && decl.Empty() && children.Count() == 1) {
    XmlElement* child = children[0];
    children.Clear();
    for (StringBuf* s : attrNames) delete s;
    for (StringBuf* s : attrValues) delete s;
    decl = child->decl;
    name = child->name;
    text = child->text;
    attrNames = std::move(child->attrNames);
    attrValues = std::move(child->attrValues);
    children = std::move(child->children);
    child->Release();
  }
  return true;
}

bool XmlElement::ReadFile(const char* path, StringBuf* error) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    if (error) error->Format("cannot open %s", path);
    return false;
  }
  std::string data;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.append(chunk, n);
  bool read_ok = !std::ferror(file);
  std::fclose(file);
  if (!read_ok) {
    if (error) error->Format("cannot read %s", path);
    return false;
  }
  return ReadText(data.data(), static_cast<int64_t>(data.size()), error);
}

}  // namespace molt
