// The indented text dump of a tree, for inspection. Every field is read from within the
// payload's own bytes: a payload too short for its type's layout gets the generic line.
#include <cinttypes>
#include <cstring>

#include "scene/tree_file.h"
#include "scene/tree_file_internal.h"

namespace molt {
namespace {

// Size of each child prefix buffer. Deeper prefixes are cut short by snprintf rather than
// overrunning it.
constexpr size_t kMaxPrefix = 1024;

// Reads a value of type T at any byte offset through memcpy, so the payload needs no alignment. F
// widens the float to a double for printf.
struct Fields {
  const uint8_t* p;
  int32_t I(int at) const { return Get<int32_t>(at); }
  double F(int at) const { return Get<float>(at); }
  double D(int at) const { return Get<double>(at); }
  template <typename T>
  T Get(int at) const {
    T v;
    std::memcpy(&v, p + at, sizeof(T));
    return v;
  }
};

// The four rows of three doubles of a transform, each indented by the prefix's length.
void DumpRows(std::FILE* out, const char* prefix, Fields f) {
  // The rows are indented by as many spaces as the prefix has characters, which lines them up
  // under the text after the prefix. They cover bytes 0 to 95, 24 per row.
  const int width = static_cast<int>(std::strlen(prefix));
  for (int row = 0; row < 4; ++row)
    std::fprintf(out, "%*s%lf %lf %lf\n", width, "", f.D(24 * row), f.D(24 * row + 8),
                 f.D(24 * row + 16));
}

void DumpWords(std::FILE* out, const char* title, Fields f, int32_t size) {
  std::fputs(title, out);
  // Only whole 4-byte words are shown. A 10-byte payload prints two words, and its last 2 bytes
  // are skipped.
  for (int at = 0; at + 4 <= size; at += 4) std::fprintf(out, " %d", f.I(at));
  std::fputs("\n", out);
}

// Bytes the dump line of `type` reads; 0 for types without fields.
int32_t FieldBytes(DatumType type) {
  switch (type) {
    case DT_STROKEHDR:
      // The stroke header line reads six 4-byte fields at offsets 0 to 20.
      return 24;  // only the first six fields are shown
    case DT_AREALMAP:
    case DT_BLIP:
    case DT_COARSECOEF:
      // Returning 0 turns off the length check. These types have no case in DumpPayload, so they
      // fall to the generic line in any event.
      return 0;  // generic
    default:
      return DatumFixedSize(type);
  }
}

// One payload of `type` as a line after `prefix`.
void DumpPayload(DatumType type, const uint8_t* p, int32_t size, std::FILE* out,
                 const char* prefix) {
  std::fputs(prefix, out);
  const Fields f{p};
  const int32_t need = FieldBytes(type);
  const bool too_short = need > 0 && size < need;  // shown by the generic line
  // -1 matches no case, so a payload shorter than its type's need prints "datum type <type> len
  // <size>" instead of reading past its end.
  switch (too_short ? -1 : type) {
    case DT_NUL:
      std::fputs("null (ERROR)\n", out);
      return;
    case DT_NOD:
      std::fputs("node (ERROR)\n", out);
      return;
    case DT_LIS:
      std::fputs("list (ERROR)\n", out);
      return;
    case DT_INT:
      std::fprintf(out, "int %d\n", f.I(0));
      return;
    case DT_DBL:
      std::fprintf(out, "double %lg\n", f.D(0));
      return;
    case DT_STR: {
      // Up to the terminating NUL, and never past the payload should a damaged one lack it.
      const char* text = p ? reinterpret_cast<const char*>(p) : "";
      std::fprintf(out, "string %.*s\n", static_cast<int>(strnlen(text, size)), text);
      return;
    }
    case DT_VECTOR:
      std::fprintf(out, "vector %lg,%lg,%lg\n", f.D(0), f.D(8), f.D(16));
      return;
    case DT_TRANSFORM:
      std::fputs("xform\n", out);
      DumpRows(out, prefix, f);
      return;
    case DT_TRACKERKEY:
      std::fprintf(out, "sns key %g,%g @ F%d\n", f.F(4), f.F(8), f.I(0));
      return;
    case DT_TRACKERHIST:
      std::fprintf(out, "sns hist %d %g,%g fom %g\n", f.I(0), f.F(4), f.F(8), f.F(12));
      return;
    case DT_OLDXFORMKEY:
      // The key types sit at offsets 96 and 100, just after the 96 bytes of matrix rows printed
      // below.
      std::fprintf(out, "xform %d keytypes %d\n", f.I(96), f.I(100));
      DumpRows(out, prefix, f);
      return;
    case DT_FOVKEY:
      std::fprintf(out, "fov key %g valid %d keyt %d\n", f.D(0), f.I(8), f.I(12));
      return;
    case DT_FACE:
      std::fprintf(out, "Face v %d %d %d flg %d\n", f.I(4), f.I(8), f.I(12), f.I(0));
      return;
    case DT_POINT:
      std::fprintf(out, "point %lg,%lg\n", f.D(0), f.D(8));
      return;
    case DT_ROTOKEY:
      std::fprintf(out, "Rotokey %lf,%lf is_key %d\n", f.F(4), f.F(8), f.I(0));
      return;
    case DT_ENABLEKEY: {
      const auto word = static_cast<uint32_t>(f.I(0));
      // The top bit is the enable flag and the low 31 bits are the frame. For example, the word
      // 0x80000005 prints frm 5, enable 1.
      std::fprintf(out, "Enable key frm %d, enable %d\n", static_cast<int>(word & 0x7FFFFFFFu),
                   static_cast<int>(word >> 31));
      return;
    }
    case DT_INDIVIDKEY:
      std::fprintf(out, "flg %d vec %f,%f,%f\n", f.I(0), f.F(4), f.F(8), f.F(12));
      return;
    case DT_PRELEVELKEY:
      std::fprintf(out, "frm %d lo %g mid %g hi %g\n", f.I(0), f.D(8), f.D(16), f.D(24));
      return;
    case DT_PREROIKEY:
      std::fprintf(out, "frm %d mn %g,%g mx %g,%g\n", f.I(0), f.D(8), f.D(16), f.D(24), f.D(32));
      return;
    case DT_CHAR:
      std::fprintf(out, "char %d\n", static_cast<int>(p[0]));
      return;
    case DT_GENKEY:
      std::fprintf(out, "gen key %g,%g,%g @ F%d (ty %d)\n", f.D(0), f.D(8), f.D(16), f.I(24),
                   f.I(28));
      return;
    case DT_KEYSELECT:
      DumpWords(out, "keyselect data:", f, size);
      return;
    case DT_INTARRAY:
      DumpWords(out, "int-array data:", f, size);
      return;
    case DT_TEXTURE:
      std::fprintf(out, "Texture array len %d\n", size);
      return;
    case DT_TEXALPHA:
      std::fprintf(out, "Texture alpha array len %d\n", size);
      return;
    case DT_VTXTRKLINK:
      std::fprintf(out, "VertexTrackerLink sh=%d v=%d tk=%d\n", f.I(0), f.I(4), f.I(8));
      return;
    case DT_STROKEHDR:
      std::fprintf(out, "StrokeHeader dens=%lg sz=%lg sharp=%lg start=%d cnt=%d keyt=%d\n", f.F(0),
                   f.F(4), f.F(8), f.I(12), f.I(16), f.I(20));
      return;
    case DT_TRIPLELINK:
      // The field at offset 4 is printed before the field at offset 0, under the names sh and tk.
      std::fprintf(out, "TripleLink sh=%d tk=%d v=%d/%d/%d abc %lf/%lf/%lf\n", f.I(4), f.I(0),
                   f.I(8), f.I(12), f.I(16), f.F(20), f.F(24), f.F(28));
      return;
    case DT_LONGID:
      std::fprintf(out, "long ID %lld\n", static_cast<long long>(f.Get<int64_t>(0)));
      return;
    case DT_FVECTOR:
      std::fprintf(out, "vector %lg,%lg,%lg\n", f.F(0), f.F(4), f.F(8));
      return;
    case DT_FLOAT:
      std::fprintf(out, "float %lg\n", f.F(0));
      return;
    case DT_HEXKEY:
      // The doubles after "ptr" are printed in the order of offsets 32, 24, 40.
      std::fprintf(out, "xyz %lf %lf %lf ptr %lf %lf %lf val %d keytypes %d\n", f.D(0), f.D(8),
                   f.D(16), f.D(32), f.D(24), f.D(40), f.I(48), f.I(52));
      return;
    default:
      break;
  }
  std::fprintf(out, "datum type %d len %d\n", static_cast<int>(type), static_cast<int>(size));
}

void ChildPrefix(char* child, const char* prefix, int32_t i) {
  // Appends the slot or element index and a tab. For example, prefix "0\t" with index 3 gives
  // "0\t3\t".
  std::snprintf(child, kMaxPrefix, "%s%d\t", prefix, static_cast<int>(i));
}

}  // namespace

int DumpNode(const NodeHdr& node, std::FILE* out, const char* prefix) {
  char child[kMaxPrefix];
  // The node is tried as a table, then a list, then a datum. A node that is none of these prints
  // nothing.
  if (const NodeTab* table = AsTable(node)) {
    std::fprintf(out, "%sNODE TABLE:\n", prefix);
    for (int32_t i = 0; i < table->Count(); ++i) {
      ChildPrefix(child, prefix, i);
      // Empty slots get a line of their own, so the printed indices still match the slot numbers.
      if (const NodeHdr* slot = table->Slots()[i])
        DumpNode(*slot, out, child);
      else
        std::fprintf(out, "%s null node ptr\n", child);
    }
  } else if (const ListHdr* list = AsList(node)) {
    const int32_t len = list->Elem_Len();
    std::fprintf(out, "%sLIST(ty=%d, len=%d, cnt=%d),\n", prefix, list->Elem_Type(), len,
                 list->Count());
    for (int32_t i = 0; i < list->Count(); ++i) {
      ChildPrefix(child, prefix, i);
      // Every element uses the list's element type and length. The offset is computed in 64 bits
      // so that i × len cannot overflow 32 bits on a large list.
      DumpPayload(list->Elem_Type(), list->Data() + int64_t{i} * len, len, out, child);
    }
  } else if (const Datum* datum = AsDatum(node)) {
    DumpPayload(datum->Type(), datum->Payload(), datum->Elem_Len(), out, prefix);
  }
  // The results of the recursive calls are not checked. Because a stream's error flag stays set
  // once raised, this one final ferror also covers failures while writing any child.
  return std::ferror(out) ? 0 : 1;
}

}  // namespace molt
