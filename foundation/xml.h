// XmlElement: the tree of the program's own small XML files (window layouts, toolbars, phase
// graphs and their clipboard, lens data, script XML objects). The reader is a tolerant parser
// of the subset these files use: elements, double-quoted attributes, the five named entities
// and numeric references, comments, "<!" declarations and a leading "<?xml ...?>" (other
// processing instructions are skipped). There are
// no namespaces, CDATA sections or single-quoted values, and bytes pass through unconverted
// (numeric references above 255 become UTF-8). The writer indents two spaces per level.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/string_buf.h"
#include "foundation/tab.h"

namespace molt {

// Elements nested deeper than this make a read fail, so that a hostile file cannot exhaust
// the stack of the recursive reader, copier and destructor.
inline constexpr int kXmlMaxDepth = 1000;

// Reference counted: a new element has one reference, owned by its creator; Release drops
// one and destroys the element (and releases its children) at 0. Used by one thread at a time.
class XmlElement {
 public:
  XmlElement() = default;
  XmlElement(const XmlElement&) = delete;
  XmlElement& operator=(const XmlElement&) = delete;

  void Release();

  // Creates a child with that name and text, appends it and returns it with a second
  // reference, which the caller releases.
  XmlElement* AddChild(const char* name, const char* text);
  // The new element gains a reference; the old child at the index is released.
  void ReplaceChild(int32_t index, XmlElement* element);
  // Index of the first child with exactly that name; -1 when none.
  int32_t FindChild(const char* name) const;

  void AddAttr(const char* name, const char* value);
  void AddAttrInt(const char* name, int value);
  void AddAttrDouble(const char* name, double value);
  void InsertAttr(int32_t index, const char* name, const char* value);
  // Index of the first attribute with exactly that name; -1 when none.
  int32_t FindAttr(const char* name) const;

  // Appends copies of the source's attributes and deep copies of its children, and copies
  // its declarations, name and text.
  void CopyFrom(const XmlElement& source);

  // Parses a file or a text into this (normally new and empty) element. A document without a
  // leading "<?xml ...?>" or declaration yields its document element directly in this one.
  // False when the file cannot be opened or the input is malformed, truncated or nested too
  // deeply; *error (when given) then says why and where. After a failure the element keeps
  // what was read before it; callers discard it.
  bool ReadFile(const char* path, StringBuf* error = nullptr);
  bool ReadText(const char* data, int64_t size, StringBuf* error = nullptr);

  // Writes the tree as a document through the program's safe save (foundation/safe_save.h).
  // False when the file cannot be written; the old file is then untouched.
  bool WriteFile(const char* path) const;
  // Writes the tree as a document to a stream: a root named "xml" is written as the
  // "<?xml ...?>" line with its attributes, a root without a name only holds the document; either
  // is followed by its declarations and its children. Any other root is the document element.
  // Whatever this writes reads back as the same tree (up to the blanks around texts). False
  // when the stream reported an error.
  bool WriteDocument(std::FILE* stream) const;
  // Writes this element, its declarations and its subtree indented by depth spaces.
  bool Write(std::FILE* stream, int depth) const;
  // Writes attribute index as: a blank, the name, "=" and the escaped value in double quotes.
  void WriteAttrs(std::FILE* stream, int32_t index) const;

  int refs = 1;
  StringBuf decl;  // "<!" declarations met inside, without "<!" and ">", joined by "><!"
  StringBuf name;
  StringBuf text;  // character data outside children, entities decoded, line ends as LF
  Tab<StringBuf*> attrNames;   // owned; names need not be unique
  Tab<StringBuf*> attrValues;  // owned; index by index with attrNames
  Tab<XmlElement*> children;   // one reference held on each

 private:
  ~XmlElement();
};

// The first element, depth first with the start element itself first, whose first attribute
// of that name has exactly that value; null when none. No reference is added.
XmlElement* FindElementByAttr(XmlElement* element, const char* attr_name, const char* value);

// Escapes a text for output: & < > " ' as named entities, control bytes other than tab and LF
// (CR and byte 127 included) as "&#N;"; every other byte unchanged.
void XmlEncodeEntities(const char* text, StringBuf* out);

// The reader's input: a byte buffer read strictly within its size.
class XmlInput {
 public:
  static constexpr int kEnd = -1;
  XmlInput(const char* data, int64_t size)
      : data_(reinterpret_cast<const unsigned char*>(data)), size_(size < 0 ? 0 : size) {}
  // The next byte (0 .. 255), or kEnd at the end of the input.
  int Get() {
    if (pos_ >= size_) {
      at_end_ = true;
      return kEnd;
    }
    at_end_ = false;
    return data_[pos_++];
  }
  // Pushes back the byte Get just returned (nothing when it returned kEnd).
  void Unget() {
    if (!at_end_ && pos_ > 0) --pos_;
  }
  // The line (from 1) of the next byte.
  int64_t Line() const;

 private:
  const unsigned char* data_;
  int64_t size_;
  int64_t pos_ = 0;
  bool at_end_ = false;
};

// Decodes one entity whose "&" has just been read and appends its bytes: the five named
// entities, "&#N;", "&#xH;" and "&#XH;" (values above 255 as UTF-8, 0 as nothing), "?" for any
// other name or an unreadable number. When the name is broken off by a byte that cannot be
// part of it, "&" and the name so far are appended as they were and that byte is left unread.
void XmlDecodeEntities(XmlInput& in, StringBuf* out);

}  // namespace molt
