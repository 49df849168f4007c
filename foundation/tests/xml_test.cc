#include "foundation/xml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_utils.h"
#include "foundation/tests/xml_compare.h"

namespace molt {
namespace {

// Owns one reference to an element for the length of a test.
struct Root {
  XmlElement* e = new XmlElement;
  ~Root() { e->Release(); }
  XmlElement* operator->() { return e; }
};

class XmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/xml_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const char* name) { return dir_ + "/" + name; }
  void Put(const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(Path(name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string Get(const char* name) {
    int64_t size = 0;
    char* data = ReadWholeFile(Path(name).c_str(), &size);
    std::string out(data ? data : "", size);
    std::free(data);
    return out;
  }
  // Writes the tree and returns the file's bytes.
  std::string Written(const XmlElement* e) {
    EXPECT_TRUE(e->WriteFile(Path("out.xml").c_str()));
    return Get("out.xml");
  }
  static bool Parse(XmlElement* e, const std::string& text, StringBuf* error = nullptr) {
    return e->ReadText(text.data(), static_cast<int64_t>(text.size()), error);
  }

  std::string dir_;
};

TEST_F(XmlTest, SingleElementReadsIntoTheRootAndWritesBack) {
  Root root;
  const std::string file = "<layout a=\"1\" b=\"two\">\n  <pane id=\"7\"/>\n  <pane/>\n</layout>\n";
  ASSERT_TRUE(Parse(root.e, file));
  EXPECT_EQ(root->name, "layout");
  ASSERT_EQ(root->attrNames.Count(), 2);
  EXPECT_EQ(*root->attrValues[1], "two");
  ASSERT_EQ(root->children.Count(), 2);
  EXPECT_EQ(root->children[0]->name, "pane");
  EXPECT_TRUE(root->children[0]->text.Empty());
  EXPECT_EQ(Written(root.e), file);
}

TEST_F(XmlTest, DeclarationLineMakesAnXmlRootWithOneChild) {
  Root root;
  const std::string file = "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<a><b>x</b></a>\n";
  ASSERT_TRUE(Parse(root.e, file));
  EXPECT_EQ(root->name, "xml");
  EXPECT_EQ(root->FindAttr("version"), 0);
  EXPECT_EQ(root->decl, "DOCTYPE a");
  ASSERT_EQ(root->children.Count(), 1);
  EXPECT_EQ(root->children[0]->children[0]->text, "x");
  EXPECT_EQ(Written(root.e), "<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<a>\n  <b>x</b>\n</a>\n");
}

TEST_F(XmlTest, TextAroundChildrenIsJoinedAndBlankTextIsNotWritten) {
  Root root;
  ASSERT_TRUE(Parse(root.e, "<p>a<br/>b\r\nc\rd</p>"));
  EXPECT_EQ(root->text, "ab\nc\nd");
  Root blank;
  ASSERT_TRUE(Parse(blank.e, "<p>\n \t<q/>\n</p>"));
  EXPECT_EQ(blank->text, "\n \t\n");
  EXPECT_EQ(Written(blank.e), "<p>\n  <q/>\n</p>\n");
}

TEST_F(XmlTest, EntitiesDecodeAndEncode) {
  struct Case {
    const char* in;
    const char* text;
  };
  const Case cases[] = {
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&#65;&#x41;&#X41;", "AAA"},
      {"&nbsp;|&;|&#;|&#xZ;", "?|?|?|?"},
      {"a & b", "a & b"},           // a stray ampersand stays, blank included
      {"&amp b", "&amp b"},         // broken off by the blank
      {"&#7;", "\x07"},
      {"&#0;x", "x"},               // 0 adds nothing
      {"&#233;", "\xE9"},           // up to 255: one byte
      {"&#8364;&#x1F600;", "\xE2\x82\xAC\xF0\x9F\x98\x80"},  // above: UTF-8
      {"&#xD800;&#x110000;&#99999999999;", "???"},
      {"x&amp", "x&amp"},           // broken off by the end tag's "<"
  };
  for (const Case& c : cases) {
    Root root;
    ASSERT_TRUE(Parse(root.e, std::string("<t>") + c.in + "</t>")) << c.in;
    EXPECT_EQ(std::string(root->text.Text()), c.text) << c.in;
  }
  // The input may end inside an entity: what was collected is decoded.
  XmlInput in("amp", 3);
  StringBuf decoded;
  XmlDecodeEntities(in, &decoded);
  EXPECT_EQ(decoded, "&");

  StringBuf out;
  XmlEncodeEntities("<a&b>\"'\t\n\r\x07\x1F\x7F\xE9", &out);
  EXPECT_EQ(std::string(out.Text()),
            "&lt;a&amp;b&gt;&quot;&apos;\t\n&#13;&#7;&#31;&#127;\xE9");
}

TEST_F(XmlTest, AttributeValuesRoundTrip) {
  Root root;
  ASSERT_TRUE(Parse(root.e, "<a v=\"x&lt;y\" t=\"1\t2\" c=\"&#7;\" u=\"&#8364;\"/>"));
  EXPECT_EQ(*root->attrValues[0], "x<y");
  EXPECT_EQ(*root->attrValues[1], "1\t2");
  EXPECT_EQ(*root->attrValues[2], "\x07");
  EXPECT_EQ(*root->attrValues[3], "\xE2\x82\xAC");
  std::string written = Written(root.e);
  EXPECT_EQ(written, "<a v=\"x&lt;y\" t=\"1\t2\" c=\"&#7;\" u=\"\xE2\x82\xAC\"/>\n");
  Root again;
  ASSERT_TRUE(again->ReadFile(Path("out.xml").c_str()));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*again->attrValues[i], *root->attrValues[i]);
}

TEST_F(XmlTest, BuiltTreeRoundTripsThroughAFile) {
  Root doc;
  doc->name.AssignText("xml");
  doc->AddAttr("version", "1.0");
  XmlElement* top = doc->AddChild("Lens", "");
  top->AddAttr("title", "Wide <\"35mm\"> & more");
  top->AddAttrInt("rows", -12);
  top->AddAttrDouble("k1", 0.125);
  XmlElement* note = top->AddChild("note", "line one\nline 'two' \x01 caf\xC3\xA9");
  note->Release();
  top->Release();
  ASSERT_TRUE(doc->WriteFile(Path("lens.xml").c_str()));
  Root back;
  ASSERT_TRUE(back->ReadFile(Path("lens.xml").c_str()));
  EXPECT_EQ(back->name, "xml");
  ASSERT_EQ(back->children.Count(), 1);
  XmlElement* lens = back->children[0];
  EXPECT_EQ(*lens->attrValues[lens->FindAttr("title")], "Wide <\"35mm\"> & more");
  EXPECT_EQ(*lens->attrValues[lens->FindAttr("rows")], "-12");
  EXPECT_EQ(*lens->attrValues[lens->FindAttr("k1")], "0.125");
  EXPECT_EQ(lens->children[0]->text, "line one\nline 'two' \x01 caf\xC3\xA9");
  EXPECT_EQ(Get("lens.xml"), Written(back.e));  // a second pass writes the same bytes
}

TEST_F(XmlTest, CommentsDropAndDeclarationsJoin) {
  Root root;
  ASSERT_TRUE(Parse(root.e, "<!A><!-- note --><!B><r><!-- x --><c/></r>"));
  EXPECT_EQ(root->decl, "A><!B");
  ASSERT_EQ(root->children.Count(), 1);
  EXPECT_EQ(root->children[0]->children.Count(), 1);
  root->name.AssignText("xml");
  EXPECT_EQ(Written(root.e), "<?xml?>\n<!A><!B>\n<r>\n  <c/>\n</r>\n");
}

// Malformed and truncated inputs fail with a reason and never read past the given size.
TEST_F(XmlTest, MalformedAndTruncatedInputsFail) {
  struct Case {
    const char* in;
    const char* reason;  // part of the error text
  };
  const Case cases[] = {
      {"<a><b></a>", "does not match"},
      {"<a></b>", "does not match"},
      {"</a>", "without a start tag"},
      {"<a v></a>", "has no value"},
      {"<a v=x/>", "double quotes"},
      {"<a v='x'/>", "double quotes"},
      {"<a =\"x\"/>", "without a name"},
      {"<>x</>", "without a name"},
      {"<a>", "ends inside <a>"},
      {"<a><b>text", "ends inside <b>"},
      {"<a", "ends inside the tag"},
      {"<a v=\"x", "ends inside the value"},
      {"<a>x</a", "ends inside the end tag"},
      {"<a><", "ends after"},
      {"<a>< ", "ends inside a tag"},
      {"<!-- open", "declaration or comment"},
      {"<?xml version=\"1\"", "ends inside <?xml"},
      {"<?xml?x", "not followed"},
      {"", "no element"},
      {"  \n", "no element"},
      {"<!-- only a comment -->", "no element"},
      {"<?xml-stylesheet href=\"s\"?>", "no element"},
      {"<a><?pi unended", "inside a \"<?\" instruction"},
      {"<?xml?><a/></xml>", "without a start tag"},  // the document level has no end tag
      {"< !a/>", "cannot begin with \"!\""},
      {"< ?a/>", "cannot begin with \"?\""},
  };
  for (const Case& c : cases) {
    Root root;
    StringBuf error;
    // A copy on the heap of exactly the input's size lets a sanitizer catch any overread.
    size_t n = std::strlen(c.in);
    char* exact = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(exact, c.in, n);
    EXPECT_FALSE(root->ReadText(exact, static_cast<int64_t>(n), &error)) << c.in;
    std::free(exact);
    EXPECT_NE(std::string(error.Text()).find(c.reason), std::string::npos)
        << c.in << " -> " << error.Text();
  }
}

TEST_F(XmlTest, ErrorsNameTheLineAndKeepWhatWasRead) {
  Root root;
  StringBuf error;
  EXPECT_FALSE(Parse(root.e, "<a>\n<b x=\"1\"/>\n<c>\n</d>\n</a>", &error));
  EXPECT_EQ(std::string(error.Text()), "line 4: end tag </d> does not match <c>");
  ASSERT_EQ(root->children.Count(), 0);  // <a> itself failed
  EXPECT_FALSE(root->ReadFile(Path("missing.xml").c_str(), &error));
  EXPECT_NE(std::string(error.Text()).find("cannot open"), std::string::npos);
}

TEST_F(XmlTest, InputEndsAtItsSizeNotAtANul) {
  Root root;
  const char text[] = "<a>x</a>\0<b>";
  ASSERT_TRUE(root->ReadText(text, 8));
  EXPECT_EQ(root->name, "a");
  Root cut;
  EXPECT_FALSE(cut->ReadText(text, 6));  // "<a>x</": truncated
  Root nul;
  ASSERT_TRUE(nul->ReadText("<a>x\0y</a>", 10));
  EXPECT_EQ(nul->text, "xy");
}

TEST_F(XmlTest, NestingIsLimited) {
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  Root ok;
  EXPECT_TRUE(Parse(ok.e, nested(kXmlMaxDepth)));
  Root deep;
  StringBuf error;
  EXPECT_FALSE(Parse(deep.e, nested(kXmlMaxDepth + 1), &error));
  EXPECT_NE(std::string(error.Text()).find("nested more than 1000"), std::string::npos);
  Root hostile;  // far too deep to recurse through: must fail, not crash
  EXPECT_FALSE(Parse(hostile.e, std::string(1000000, '<') + "x"));
  Root opened;
  EXPECT_FALSE(Parse(opened.e, nested(200000).substr(0, 600000)));
}

TEST_F(XmlTest, ProcessingInstructionWithSeveralChildrenWritesThemAll) {
  Root root;
  ASSERT_TRUE(Parse(root.e, "<?xml v=\"1\"?><a/><b/>"));
  ASSERT_EQ(root->children.Count(), 2);
  EXPECT_EQ(Written(root.e), "<?xml v=\"1\"?>\n<a/>\n<b/>\n");
}

// Whatever reads writes back to a file that reads as the same tree, and writing that tree
// again gives the same bytes.
TEST_F(XmlTest, WhatReadsWritesBackToTheSameTree) {
  struct Case {
    const char* in;
    const char* written;
  };
  const Case cases[] = {
      // a declaration without an "<?xml" line: the root only holds the document
      {"<!DOCTYPE lens>\n<lens a=\"1\"><k/></lens>\n",
       "<!DOCTYPE lens>\n<lens a=\"1\">\n  <k/>\n</lens>\n"},
      {"<a/>\n<b x=\"1\"/>", "<a/>\n<b x=\"1\"/>\n"},  // two elements at the top
      // other instructions rename nothing: not the document, not an element
      {"<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"s.xsl\"?>\n<root/>",
       "<?xml version=\"1.0\"?>\n<root/>\n"},
      {"<root><?pi data?><c/></root>", "<root>\n  <c/>\n</root>\n"},
      {"<?xml?><?xml v=\"2\"?><r/>", "<?xml?>\n<r/>\n"},
      // a carriage return from a reference stays one, in texts and values
      {"<t v=\"a&#13;b\">x&#13;y</t>", "<t v=\"a&#13;b\">x&#13;y</t>\n"},
      // a document element that is itself named "xml"
      {"<xml>text</xml>", "<xml>text</xml>\n"},
      {"<xml ?a=\"1\"/>", "<xml ?a=\"1\"/>\n"},
      {"<xml a=\"1\"><b/></xml>", "<?xml a=\"1\"?>\n<b/>\n"},
      // declarations inside an element
      {"<a><!inner><b/>t</a>", "<a>\n  <!inner>\n  t\n  <b/>\n</a>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Root first;
    ASSERT_TRUE(Parse(first.e, c.in));
    const std::string written = Written(first.e);
    EXPECT_EQ(written, c.written);
    Root second;
    StringBuf error;
    ASSERT_TRUE(Parse(second.e, written, &error)) << error.Text();
    EXPECT_EQ(XmlDifference(first.e, second.e), "");
    EXPECT_EQ(Written(second.e), written);
  }
  // A NUL byte is dropped wherever it is; it does not make the mark of an empty element part
  // of an attribute's name.
  Root nul;
  ASSERT_TRUE(Parse(nul.e, std::string("<a/\0/b=\"1\"/>", 12)));
  ASSERT_EQ(nul->attrNames.Count(), 1);
  EXPECT_EQ(*nul->attrNames[0], "b");
  Root cr;
  ASSERT_TRUE(Parse(cr.e, "<t>x&#13;y</t>"));
  EXPECT_EQ(cr->text, "x\ry");
  Root pi;
  ASSERT_TRUE(Parse(pi.e, "<?xml?><?xml-stylesheet a=\"b\"?><root><?x?></root>"));
  EXPECT_EQ(pi->name, "xml");
  EXPECT_EQ(pi->attrNames.Count(), 0);
  ASSERT_EQ(pi->children.Count(), 1);
  EXPECT_EQ(pi->children[0]->name, "root");
}

// Files are written through the safe save: the old file stays until the new one is complete,
// keeps its mode, and a user's own file named like a temporary file is left alone.
TEST_F(XmlTest, WriteFileReplacesTheOldFileOnlyWhenComplete) {
  Put("keep.xml", "<old/>\n");
  Put("keep.xml.tmp", "mine");
  chmod(Path("keep.xml").c_str(), 0600);
  Root root;
  root->name.AssignText("new");
  ASSERT_TRUE(root->WriteFile(Path("keep.xml").c_str()));
  EXPECT_EQ(Get("keep.xml"), "<new/>\n");
  EXPECT_EQ(Get("keep.xml.tmp"), "mine");
  struct stat st;
  ASSERT_EQ(stat(Path("keep.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(root->WriteFile(Path("no/such/folder.xml").c_str()));
  chmod(Path("keep.xml").c_str(), 0444);
  root->name.AssignText("refused");
  EXPECT_FALSE(root->WriteFile(Path("keep.xml").c_str()));
  EXPECT_EQ(Get("keep.xml"), "<new/>\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(XmlTest, TreeOperations) {
  Root root;
  root->name.AssignText("r");
  EXPECT_EQ(root->FindChild("a"), -1);
  XmlElement* a = root->AddChild("a", "");
  a->AddAttr("id", "1");
  XmlElement* b = a->AddChild("b", "");
  b->AddAttr("k", "v");
  b->AddAttr("id", "2");
  b->AddAttr("id", "3");
  XmlElement* c = root->AddChild("c", "");
  c->AddAttr("id", "2");
  EXPECT_EQ(root->FindChild("c"), 1);
  EXPECT_EQ(b->FindAttr("id"), 1);
  EXPECT_EQ(FindElementByAttr(root.e, "id", "2"), b);  // depth first: b before c
  EXPECT_EQ(FindElementByAttr(root.e, "id", "3"), nullptr);  // only the first "id" counts
  EXPECT_EQ(FindElementByAttr(a, "id", "1"), a);
  b->InsertAttr(0, "first", "0");
  EXPECT_EQ(*b->attrNames[0], "first");
  EXPECT_EQ(*b->attrValues[2], "2");

  Root copy;
  copy->CopyFrom(*root.e);
  EXPECT_EQ(Written(copy.e), Written(root.e));
  EXPECT_NE(copy->children[0], root->children[0]);

  auto* d = new XmlElement;
  d->name.AssignText("d");
  root->ReplaceChild(1, d);
  EXPECT_EQ(d->refs, 2);
  EXPECT_EQ(c->refs, 1);  // our own reference is all that is left
  EXPECT_EQ(root->FindChild("d"), 1);
  d->Release();
  c->Release();
  b->Release();
  a->Release();
}

}  // namespace
}  // namespace molt
