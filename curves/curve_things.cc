/*
 * Gives flex and curve selection handles their names and their way from a point to the whole item,
 * and installs a maker that rebuilds either handle from a kind and a packed code. Names come from
 * the name field of the item's row in the scene store, with a suffix for a point; renaming writes
 * only that field, so suffixes are never stored.
 */
#include "curves/curve_things.h"

#include "scene/document/scene_document.h"
#include "scene/store_text.h"
#include "scene/things/item_things.h"

namespace molt {
namespace {

constexpr int32_t kFlexRows = 11;
constexpr int32_t kCurveRows = 12;
constexpr int32_t FLEX_NAME = 0;
constexpr int32_t CURVE_NAME = 2;

Thing* MakeThing(SceneDocument* doc, int32_t kind, int32_t code) {
  // The high 16 bits give the item and the low 16, sign-extended, the point: code 0x0003FFFE gives
  // item 3, point -2 (the start).
  const int32_t item = code >> 16, point = static_cast<int16_t>(code & 0xFFFF);
  if (kind == kThingFlex) return new FlexThing(doc, item, point);
  if (kind == kThingCurve) return new CurveThing(doc, item, point);
  // Any other kind gets no handle.
  return nullptr;
}

}  // namespace

void FlexThing::GetName(StringBuf* out) const {
  GetStoreText(*doc_, out, kFlexRows, FlexIndex(), FLEX_NAME);
  const int32_t point = SubIndex();
  if (point == kFlexStart) {
    out->AppendText(".Start");
  } else if (point == kFlexEnd) {
    out->AppendText(".End");
  } else if (point >= 0) {
    // Key points count from 1 in names: point 0 reads as name.Key1.
    out->AppendText(".Key");
    out->AppendInt(point + 1);
  }
}

void FlexThing::SetName(const char* name) {
  SetStoreText(*doc_, name, kFlexRows, FlexIndex(), FLEX_NAME);
}

Thing* FlexThing::WholeItem() const {
  return SubIndex() == kFlexWhole ? nullptr : new FlexThing(doc_, FlexIndex(), kFlexWhole);
}

void CurveThing::GetName(StringBuf* out) const {
  GetStoreText(*doc_, out, kCurveRows, CurveIndex(), CURVE_NAME);
  if (SubIndex() >= 0) {
    out->AppendText(".CP");
    out->AppendInt(SubIndex() + 1);
  }
}

void CurveThing::SetName(const char* name) {
  SetStoreText(*doc_, name, kCurveRows, CurveIndex(), CURVE_NAME);
}

Thing* CurveThing::WholeItem() const {
  return SubIndex() < 0 ? nullptr : new CurveThing(doc_, CurveIndex(), -1);
}

void InstallCurveThings() { SetCurveThingFactory(MakeThing); }

}  // namespace molt
