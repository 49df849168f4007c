// The selection handles of flexes (3-D curves, node kind 11) and 2-D curves (node kind 12):
// a flex handle names the whole flex (point -1), its start (-2), its end (-3) or a key point
// (0 and up), packed as flex << 16 | point; a curve handle names the whole curve (-1) or a
// control point, packed as curve << 16 | point. They answer their kind, indices and names and
// lead from a point to the whole item; their places are the curve code's business.
#pragma once

#include <cstdint>

#include "scene/things/thing.h"

namespace molt {

inline constexpr int32_t kFlexWhole = -1;
inline constexpr int32_t kFlexStart = -2;
inline constexpr int32_t kFlexEnd = -3;

class FlexThing : public Thing {
 public:
  FlexThing(SceneDocument* doc, int32_t flex, int32_t point)
      : Thing(doc, (flex << 16) | (point & 0xFFFF)) {}
  Thing* Clone() const override { return new FlexThing(doc_, FlexIndex(), SubIndex()); }
  int32_t Kind() const override { return kThingFlex; }
  int32_t FlexIndex() const override { return code_ >> 16; }
  int32_t ItemIndex() const override { return code_ >> 16; }
  int32_t SubIndex() const override { return static_cast<int16_t>(code_ & 0xFFFF); }
  // FLEX_NAME, then ".Start", ".End" or ".Key" and the point number plus 1.
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override;
  void Delete() override {}
  Transform GetLocalXform(int frame) const override { return Transform::Identity(); }
  void SetLocalXform(int frame, const Transform& local) override {}
  Transform GetParentXform(int frame) const override { return Transform::Identity(); }
  int32_t Flags() const override { return 0; }
  // A new whole-flex handle for a point's handle; null for the whole flex.
  Thing* WholeItem() const override;
};

class CurveThing : public Thing {
 public:
  CurveThing(SceneDocument* doc, int32_t curve, int32_t point)
      : Thing(doc, (curve << 16) | (point & 0xFFFF)) {}
  Thing* Clone() const override { return new CurveThing(doc_, CurveIndex(), SubIndex()); }
  int32_t Kind() const override { return kThingCurve; }
  int32_t CurveIndex() const override { return code_ >> 16; }
  int32_t ItemIndex() const override { return code_ >> 16; }
  int32_t SubIndex() const override { return static_cast<int16_t>(code_ & 0xFFFF); }
  // CURVE_NAME, then ".CP" and the control point's number plus 1.
  void GetName(StringBuf* out) const override;
  void SetName(const char* name) override;
  void Delete() override {}
  Transform GetLocalXform(int frame) const override { return Transform::Identity(); }
  void SetLocalXform(int frame, const Transform& local) override {}
  Transform GetParentXform(int frame) const override { return Transform::Identity(); }
  int32_t Flags() const override { return 0; }
  Thing* WholeItem() const override;
};

// Installs the maker of these handles for the main selection (SetCurveThingFactory).
void InstallCurveThings();

}  // namespace molt
