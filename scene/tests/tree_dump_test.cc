// The text dump of trees: its structure lines, prefixes and one line per payload type.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene/tree_file.h"

namespace molt {
namespace {

// DumpNode writes into a memory stream. The text and size pointers are only final after fclose, so
// the copy must come after it. The buffer belongs to this function and is freed once it has been
// copied into the string.
std::string Dump(const NodeHdr& node, const char* prefix = "") {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(DumpNode(node, out, prefix), 1);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

// Payload bytes from a list of fields.
class Payload {
 public:
  // Each field's bytes are appended in host order with no padding, so the payload layout is
  // exactly the order of calls. For example, I(17).F(1.5f).F(2.25f) gives 12 bytes: 4 for the int
  // and 4 for each float.
  Payload& I(int32_t v) { return Add(&v, 4); }
  Payload& F(float v) { return Add(&v, 4); }
  Payload& D(double v) { return Add(&v, 8); }
  Payload& L(int64_t v) { return Add(&v, 8); }
  Payload& Text(const char* s, size_t n) { return Add(s, n); }
  // Zero bytes serve as padding between fields, or as a payload of the right length whose content
  // the expected line does not show.
  Payload& Zeros(size_t n) {
    bytes_.resize(bytes_.size() + n, 0);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // v points at the caller's by-value parameter, so the bytes are copied here before that
  // parameter goes out of scope.
  Payload& Add(const void* v, size_t n) {
    const auto* p = static_cast<const uint8_t*>(v);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

// Slot 1 is never filled, so it stays null and prints as " null node ptr" after its number and
// tab.
TEST(TreeDumpTest, ATableShowsEachSlotUnderItsNumber) {
  NodeTab root;
  root.GrowTo(2);
  const int32_t five = 5;
  root.Exchange(0, new Datum(DT_INT, 4, &five));
  EXPECT_EQ(Dump(root), "NODE TABLE:\n0\tint 5\n1\t null node ptr\n");
}

// Each nesting level appends its slot number and a tab to the prefix. The list grown to two from a
// default of 7 prints two "int 7" lines, so growth fills new elements with the default element.
TEST(TreeDumpTest, NestedNodesExtendThePrefix) {
  NodeTab root;
  root.GrowTo(2);
  auto* inner = new NodeTab;
  inner->GrowTo(1);
  const int32_t seven = 7;
  auto* list = new ListHdr(DT_INT, &seven, 4);
  list->GrowTo(2);
  inner->Exchange(0, list);
  root.Exchange(1, inner);
  EXPECT_EQ(Dump(root, ">"),
            ">NODE TABLE:\n"
            ">0\t null node ptr\n"
            ">1\tNODE TABLE:\n"
            ">1\t0\tLIST(ty=3, len=4, cnt=2),\n"
            ">1\t0\t0\tint 7\n"
            ">1\t0\t1\tint 7\n");
}

// Types with a known layout print decoded fields. Codes without a decoder (14, 15, 16, 23, 40) and
// payloads shorter than the layout print the generic "datum type N len L" line. A string without a
// terminator prints only its three bytes.
TEST(TreeDumpTest, EveryPayloadTypeHasItsLine) {
  struct Case {
    DatumType type;
    Payload payload;
    const char* line;
  };
  const Case cases[] = {
      {DT_NUL, Payload(), "null (ERROR)\n"},
      {DT_NOD, Payload(), "node (ERROR)\n"},
      {DT_LIS, Payload(), "list (ERROR)\n"},
      {DT_INT, Payload().I(-12), "int -12\n"},
      {DT_DBL, Payload().D(2.5), "double 2.5\n"},
      {DT_STR, Payload().Text("hello", 6), "string hello\n"},
      {DT_STR, Payload().Text("abc", 3), "string abc\n"},  // damaged: no terminator
      {DT_VECTOR, Payload().D(1).D(-2).D(0.5), "vector 1,-2,0.5\n"},
      {DT_TRACKERKEY, Payload().I(17).F(1.5f).F(2.25f), "sns key 1.5,2.25 @ F17\n"},
      {DT_TRACKERHIST, Payload().I(3).F(1).F(2).F(0.5f), "sns hist 3 1,2 fom 0.5\n"},
      {DT_FOVKEY, Payload().D(45).I(1).I(2), "fov key 45 valid 1 keyt 2\n"},
      {DT_FACE, Payload().I(9).I(1).I(2).I(3), "Face v 1 2 3 flg 9\n"},
      {DT_POINT, Payload().D(0.25).D(-1), "point 0.25,-1\n"},
      {14, Payload().Zeros(8), "datum type 14 len 8\n"},
      {DT_BLIP, Payload().Zeros(32), "datum type 15 len 32\n"},
      {DT_COARSECOEF, Payload().Zeros(168), "datum type 16 len 168\n"},
      {DT_ROTOKEY, Payload().I(1).F(0.5f).F(0.75f), "Rotokey 0.500000,0.750000 is_key 1\n"},
      {DT_ENABLEKEY, Payload().I(static_cast<int32_t>(0x80000000u | 42)),
       "Enable key frm 42, enable 1\n"},
      {DT_INDIVIDKEY, Payload().I(4).F(1).F(2).F(3), "flg 4 vec 1.000000,2.000000,3.000000\n"},
      {DT_PRELEVELKEY, Payload().I(5).Zeros(4).D(0.1).D(0.5).D(0.9),
       "frm 5 lo 0.1 mid 0.5 hi 0.9\n"},
      {DT_PREROIKEY, Payload().I(6).Zeros(4).D(1).D(2).D(3).D(4), "frm 6 mn 1,2 mx 3,4\n"},
      {DT_CHAR, Payload().Text("\xC8", 1), "char 200\n"},
      {DT_AREALMAP, Payload().Zeros(1572), "datum type 23 len 1572\n"},
      {DT_GENKEY, Payload().D(1).D(2).D(3).I(10).I(1), "gen key 1,2,3 @ F10 (ty 1)\n"},
      {DT_KEYSELECT, Payload().I(1).I(-2), "keyselect data: 1 -2\n"},
      {DT_INTARRAY, Payload().I(7).I(8).I(9), "int-array data: 7 8 9\n"},
      {DT_TEXTURE, Payload().Zeros(10), "Texture array len 10\n"},
      {DT_TEXALPHA, Payload().Zeros(12), "Texture alpha array len 12\n"},
      {DT_VTXTRKLINK, Payload().I(1).I(2).I(3), "VertexTrackerLink sh=1 v=2 tk=3\n"},
      {DT_STROKEHDR, Payload().F(0.5f).F(2).F(1).I(3).I(4).I(5).Zeros(40),
       "StrokeHeader dens=0.5 sz=2 sharp=1 start=3 cnt=4 keyt=5\n"},
      {DT_TRIPLELINK, Payload().I(11).I(22).I(1).I(2).I(3).F(0.5f).F(0.25f).F(0.25f),
       "TripleLink sh=22 tk=11 v=1/2/3 abc 0.500000/0.250000/0.250000\n"},
      {DT_LONGID, Payload().L(133000000000000000LL), "long ID 133000000000000000\n"},
      {DT_FVECTOR, Payload().F(1).F(2).F(3), "vector 1,2,3\n"},
      {DT_FLOAT, Payload().F(0.5f), "float 0.5\n"},
      {DT_HEXKEY, Payload().D(1).D(2).D(3).D(4).D(5).D(6).I(1).I(2),
       "xyz 1.000000 2.000000 3.000000 ptr 5.000000 4.000000 6.000000 val 1 keytypes 2\n"},
      {40, Payload().Zeros(6), "datum type 40 len 6\n"},
      // Too short for the type's layout: the generic line, nothing read past the payload.
      {DT_INT, Payload().Zeros(2), "datum type 3 len 2\n"},
      {DT_HEXKEY, Payload().Zeros(8), "datum type 35 len 8\n"},
  };
  // Each expected line gets the "p " prefix, showing that the prefix is written once before a
  // single-line datum.
  for (const Case& c : cases) {
    const auto& bytes = c.payload.bytes();
    // An empty payload is passed as nullptr rather than the data pointer of an empty vector.
    Datum datum(c.type, static_cast<int32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    EXPECT_EQ(Dump(datum, "p "), std::string("p ") + c.line) << "type " << c.type;
  }
}

// Twelve doubles make the 96-byte transform. The header line carries the prefix, while the four
// rows of three values are indented by two spaces instead.
TEST(TreeDumpTest, TransformsShowFourRowsIndentedByThePrefix) {
  Payload xform;
  for (int i = 1; i <= 12; ++i) xform.D(i);
  Datum datum(DT_TRANSFORM, 96, xform.bytes().data());
  EXPECT_EQ(Dump(datum, "0\t"),
            "0\txform\n"
            "  1.000000 2.000000 3.000000\n"
            "  4.000000 5.000000 6.000000\n"
            "  7.000000 8.000000 9.000000\n"
            "  10.000000 11.000000 12.000000\n");
  // Appending two ints makes 104 bytes, the size the upgrade tests give an old transform key. Only
  // the start of the dump is checked: its header and first row, with no indent after an empty
  // prefix.
  xform.I(2).I(3);
  Datum key(DT_OLDXFORMKEY, 104, xform.bytes().data());
  EXPECT_EQ(Dump(key, "").rfind("xform 2 keytypes 3\n1.000000 2.000000 3.000000\n", 0), 0u);
}

}  // namespace
}  // namespace molt
