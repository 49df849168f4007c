// RegularScenePhase: the scene view of a solve over the whole scene, without the phase graph.
// It answers the solver's queries from the document's attributes and accessors and writes a
// solution straight into the document; every write goes through the store, so it joins the
// caller's undo hold.
//
// Filtering a solved path or field of view belongs to the image preprocessor, which installs
// its filter here; without one, filtering changes nothing.
#pragma once

#include <cstdint>

#include "solver/crank/phase_view.h"

namespace molt {

class SceneDocument;

class RegularScenePhase : public PhaseView {
 public:
  // Filters the solved path (fov 0) or field of view (fov 1) of an object over a frame range
  // (-1, -1: the whole shot).
  using FilterFn = void (*)(SceneDocument& doc, int32_t object, int32_t first, int32_t last,
                            int fov);
  static void SetFilterHook(FilterFn filter);

  explicit RegularScenePhase(SceneDocument* doc) : doc_(doc) {}

  SceneDocument& document() const { return *doc_; }
  // The document's full-automatic run (solver step 6, autoplace).
  void set_full_auto(int32_t on) { full_auto_ = on; }

  const SceneStore& Preferences() const override;
  int32_t ObjectCount() const override;
  int32_t TrackerCount() const override;
  int32_t SceneInt(int32_t attribute, int32_t fallback) const override;
  double SceneDouble(int32_t attribute, double fallback) const override;
  int IsStepEnabled(int32_t step) const override;

  int32_t ItemInt(int32_t kind, int32_t row, int32_t attribute, int32_t fallback) const override;
  double ItemDouble(int32_t kind, int32_t row, int32_t attribute, double fallback) const override;
  Vector ItemVector(int32_t kind, int32_t row, int32_t attribute) const override;
  Point ItemPoint(int32_t kind, int32_t row, int32_t attribute) const override;
  void ItemName(int32_t kind, int32_t row, StringBuf* out) const override;
  int32_t ItemListInt(int32_t kind, int32_t row, int32_t attribute, int32_t i,
                      int32_t fallback) const override;
  int32_t ItemListByte(int32_t kind, int32_t row, int32_t attribute, int32_t i,
                       int32_t fallback) const override;

  void ObjectTrackers(int32_t object, Tab<int32_t>* out) const override;
  int32_t StereoPartner(int32_t object) const override;
  int32_t AxisLockWord(int32_t object, int32_t frame) const override;
  int32_t AxisLockSummary(int32_t object) const override;
  int32_t FovAt(int32_t object, int32_t frame, double* fov) const override;
  int32_t FovSeedAt(int32_t object, int32_t frame, double* fov) const override;
  int32_t PathKeyAt(int32_t object, int32_t frame, HexKey* out, int mode) const override;
  int32_t XformAt(int32_t object, int32_t frame, XformKey* out, int mode) const override;
  int32_t ImageWidth(int32_t shot) const override;
  int32_t ImageHeight(int32_t shot) const override;

  void ReadChannelAtFrames(double* out, const int32_t* frames, int32_t count, int flags,
                           int32_t kind, int32_t row, int32_t attribute,
                           double fallback) const override;
  int32_t ChannelKeyCount(int32_t kind, int32_t row, int32_t attribute) const override;
  int32_t ChannelKeyFrame(int32_t kind, int32_t row, int32_t attribute,
                          int32_t key) const override;

  void ReadTrackerFrames(int32_t tracker, const int32_t* frames, int32_t count,
                         int32_t* status, Point* positions) const override;

  void SetItemInt(int32_t kind, int32_t row, int32_t attribute, int32_t value) override;
  void SetItemDouble(int32_t kind, int32_t row, int32_t attribute, double value) override;
  void SetItemPoint(int32_t kind, int32_t row, int32_t attribute, const Point& p) override;
  void SetTrackerSolved(int32_t tracker, const Vector& position, int32_t state) override;
  void SetPathKey(int32_t object, int32_t frame, const HexKey& key, int mode) override;
  void SetXformAt(int32_t object, int32_t frame, const XformKey& key, int mode) override;
  void InterpolatePath(int32_t object, int seed, int recalc) override;
  void InterpolateFov(int32_t object, int seed) override;
  void SetFovHist(int32_t object, int32_t frame, double fov, int32_t valid) override;
  void ResetChannel(int32_t kind, int32_t row, int32_t attribute, double value) override;
  void SetChannelKey(int32_t kind, int32_t row, int32_t attribute, int32_t frame,
                     double value) override;
  void ScaleChannelKeys(int32_t kind, int32_t row, int32_t attribute, int32_t first,
                        int32_t last, double factor) override;
  void FilterPath(int32_t object, int32_t first, int32_t last) override;
  void FilterFov(int32_t object, int32_t first, int32_t last) override;

 private:
  // Whether (kind, row) names an existing row.
  bool HasRow(int32_t kind, int32_t row) const;

  SceneDocument* doc_;
  int32_t full_auto_ = 0;
};

}  // namespace molt
