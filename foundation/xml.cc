/*
 * Builds, edits and searches XmlElement trees and keeps their reference counts. A parent holds one
 * reference on each child and releases it in its destructor, so releasing the root frees every
 * subtree no other holder keeps. Attribute names and values live as separate heap StringBufs in
 * two tables kept index by index, always added or inserted in pairs. CopyFrom and
 * FindElementByAttr recurse over the children.
 */
#include "foundation/xml.h"

#include <cstring>

namespace molt {
namespace {

// A null name or value becomes an empty text, so the pair is still added and the two tables stay
// aligned.
StringBuf* NewText(const char* text) { return new StringBuf(text ? text : ""); }

}  // namespace

XmlElement::~XmlElement() {
  for (StringBuf* s : attrNames) delete s;
  for (StringBuf* s : attrValues) delete s;
  for (XmlElement* child : children) child->Release();
}

void XmlElement::Release() {
  if (--refs <= 0) delete this;
}

XmlElement* XmlElement::AddChild(const char* child_name, const char* child_text) {
  auto* child = new XmlElement;
  child->name.AssignText(child_name ? child_name : "");
  child->text.AssignText(child_text ? child_text : "");
  children.Append(child);
  // The new element's first reference becomes the parent's; this second one goes to the caller, so
  // refs is 2 on return and 1 once the caller releases it.
  ++child->refs;
  return child;
}

void XmlElement::ReplaceChild(int32_t index, XmlElement* element) {
  if (!MOLT_CHECK(index >= 0 && index < children.Count() && element)) return;
  // Taking the reference before releasing the old child makes replacing a child with itself
  // harmless: refs 1 goes to 2, then back to 1.
  ++element->refs;
  children[index]->Release();
  children[index] = element;
}

int32_t XmlElement::FindChild(const char* child_name) const {
  for (int32_t i = 0; i < children.Count(); ++i) {
    if (children[i]->name == child_name) return i;
  }
  return -1;
}

void XmlElement::AddAttr(const char* attr_name, const char* value) {
  attrNames.Append(NewText(attr_name));
  attrValues.Append(NewText(value));
}

void XmlElement::AddAttrInt(const char* attr_name, int value) {
  StringBuf text;
  text.Format("%d", value);
  AddAttr(attr_name, text.Text());
}

void XmlElement::AddAttrDouble(const char* attr_name, double value) {
  StringBuf text;
  // "%lg" keeps six significant digits, so 0.1234567 is written as "0.123457".
  text.Format("%lg", value);
  AddAttr(attr_name, text.Text());
}

void XmlElement::InsertAttr(int32_t index, const char* attr_name, const char* value) {
  // An index equal to the count appends.
  if (!MOLT_CHECK(index >= 0 && index <= attrNames.Count())) return;
  attrNames.Insert(index, NewText(attr_name));
  attrValues.Insert(index, NewText(value));
}

int32_t XmlElement::FindAttr(const char* attr_name) const {
  for (int32_t i = 0; i < attrNames.Count(); ++i) {
    if (*attrNames[i] == attr_name) return i;
  }
  return -1;
}

void XmlElement::CopyFrom(const XmlElement& source) {
  if (&source == this) return;
  decl = source.decl;
  name = source.name;
  text = source.text;
  for (int32_t i = 0; i < source.attrNames.Count(); ++i) {
    AddAttr(source.attrNames[i]->Text(), source.attrValues[i]->Text());
  }
  for (const XmlElement* child : source.children) {
    auto* copy = new XmlElement;
    copy->CopyFrom(*child);
    // The copy's initial reference is the one the parent holds; attributes and children already
    // here are kept and the copies are appended after them.
    children.Append(copy);
  }
}

XmlElement* FindElementByAttr(XmlElement* element, const char* attr_name, const char* value) {
  if (!element) return nullptr;
  int32_t index = element->FindAttr(attr_name);
  // Only the first attribute with that name is compared, as FindAttr returns it.
  if (index >= 0 && *element->attrValues[index] == value) return element;
  for (XmlElement* child : element->children) {
    if (XmlElement* found = FindElementByAttr(child, attr_name, value)) return found;
  }
  return nullptr;
}

}  // namespace molt
