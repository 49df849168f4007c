// A new shot: a row of node kind SHOT with every shot attribute at its default and its blip
// row, bracketed by two UndoReloadShots records so that undo and redo keep the shot runtimes
// in step with the shot table.
#include <cstring>

#include "graph/key_channels.h"
#include "imaging/shot_defaults.h"
#include "preprocess/prep_defaults.h"
#include "scene/document/reload_shots_undo.h"
#include "scene/document/scene_document.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "tracking/tracker_config.h"

namespace molt {
namespace {

constexpr int32_t kBlipRows = 7;  // node kind of the per-shot blip rows
constexpr double kNewShotAspect = 1.7778;
constexpr int32_t kArealMapSize = 1572;

// A default key with values a, b and c, the given type and frame -1; every other field is zero
// from the value initialisation.
GenKey KeyDefault(double a, double b, double c, int32_t type) {
  GenKey key{};
  key.v[0] = a;
  key.v[1] = b;
  key.v[2] = c;
  key.frame = -1;
  key.type = type;
  return key;
}

}  // namespace

// Each record acts in one direction only, so undoing or redoing one NewShot rebuilds the runtimes
// once.
void UndoReloadShots::Undo() {
  if (flag_ == 0) doc_->shot_runtimes().Rebuild(*doc_);
}

void UndoReloadShots::Redo() {
  if (flag_ == 1) doc_->shot_runtimes().Rebuild(*doc_);
}

int32_t SceneDocument::NewShot() {
  SceneStore& s = *this;
  const SceneStore& p = *prefs_;
  UndoPut(new UndoReloadShots(this, 0));
  // The new row's index is the current count: with shots 0 and 1 present, the new shot becomes row
  // 2, and that is what NewShot returns.
  const int32_t shot = GetCount(SHOT);
  NewNodeTab(SHOT, shot);
  auto set_int = [&](int32_t attribute, int32_t v) { SetStoreInt(s, v, SHOT, shot, attribute); };
  auto set_double = [&](int32_t attribute, double v) { SetStoreDouble(s, v, SHOT, shot, attribute); };
  auto set_text = [&](int32_t attribute, const char* v) { SetStoreText(s, v, SHOT, shot, attribute); };
  auto pref_int = [&](int32_t n) { return SafeStoreInt(p, 0, n); };
  auto pref_double = [&](int32_t n) { return SafeStoreDouble(p, 0.0, n); };
  auto key_list = [&](int32_t attribute, const GenKey& def) {
    NewList(DT_GENKEY, &def, sizeof(def), SHOT, shot, attribute);
  };

  SetStoreId(s, NewUniqueId(), SHOT, shot, kShotUidAttr);
  set_text(SHOT_NAME, "");
  set_double(SHOT_REFASP, kNewShotAspect);
  set_double(SHOT_SRCASP, kNewShotAspect);
  set_double(SHOT_ASPECT, kNewShotAspect);
  set_int(SHOT_INTLC, 0);
  set_int(SHOT_START, 0);
  // Frames 0 to 9 inclusive make the 10 frames of SHOT_FRAMECNT; SetCurrentFrame clamps to this
  // inclusive end.
  set_int(SHOT_END, 9);
  set_int(SHOT_FRAMECNT, 10);
  set_double(SHOT_RATE, 30.0);
  set_double(SHOT_BIASTIME, 0.0);
  set_int(SHOT_SYNC, 0);
  set_int(SHOT_QLEN, 10);
  set_int(SHOT_HIREZ, 4);
  set_int(SHOT_SUPVFILT, 0);
  set_int(SHOT_STEREO, 0);
  set_int(SHOT_HANDHELD, 0);
  // The shot's blip parameter table and its row at the same index in node kind kBlipRows are
  // created before InitBlipParams fills them.
  NewNodeTab(SHOT, shot, SHOT_BLIPAR);
  NewNodeTab(kBlipRows, shot);
  InitBlipParams(s, shot, kBlipAllParams);
  NewStoreList(s, DT_INT, int32_t{-1}, SHOT, shot, SHOT_SPLINES);
  set_int(SHOT_ALFLEV, 0);
  set_int(SHOT_KEEPALPHA, 0);
  set_int(kShotDoCornersAttr, pref_int(84));
  set_int(106, 0);
  set_int(107, pref_int(114));
  set_double(108, pref_double(115));
  set_int(SHOT_16BITSRC, pref_int(12));
  set_int(SHOT_16BITOUT, -1);
  set_double(SHOT_RANGEADJ, pref_double(13));
  set_double(SHOT_PLATEW, pref_double(5));
  set_double(SHOT_SQEZ, 1.0);
  ResetGreenScreenKey(s, shot);
  set_int(kShotMatchFramesAttr, pref_int(61));
  set_double(137, static_cast<double>(pref_int(236)));  // shutter angle, an int preference
  set_double(138, static_cast<double>(pref_int(237)));  // shutter phase
  set_text(SHOT_RENDER_FILE, "");
  set_text(SHOT_RENDER_SET, "");
  set_text(SHOT_RENDER_COMPR, "");
  set_int(SHOT_RENDER_READY, 0);
  for (int32_t a : {109, 111, 110}) set_text(a, "");
  // Each key list is made with a KeyDefault value: levels 0, 0.5 and 1 with key type 0, a zero ROI
  // centre, and an ROI size of 1 and 1.
  key_list(SHOT_PRELEVTRK, KeyDefault(0, 0.5, 1.0, 0));
  key_list(SHOT_PREROICTR, KeyDefault(0, 0, 0, 0));
  key_list(SHOT_PREROISIZ, KeyDefault(1, 1, 0, 0));
  // The lists of this group start at zero values, and those of the next line start with a first
  // value of 1; both use kKeyLinear keys.
  for (int32_t a : {SHOT_PREHUE, SHOT_PREEXPOSE, SHOT_PREDISTORT, SHOT_PRECUBIC, 119, SHOT_PREBLUR,
                    113, 114, SHOT_PREHIPASS, 117})
    key_list(a, KeyDefault(0, 0, 0, kKeyLinear));
  for (int32_t a : {SHOT_PRECOLOR, SHOT_PRESCALE, 124, 125}) key_list(a, KeyDefault(1, 0, 0, kKeyLinear));
  CreateColorCurves(s, SHOT, shot);
  ResetPreprocessor(s, shot);
  ResetPrepLens(s, shot);
  NewStoreList(s, DT_CHAR, uint8_t{0}, SHOT, shot, SHOT_SKIPFRAME);
  // The areal map is a zeroed block of kArealMapSize bytes whose first 12 bytes hold the int32
  // values -1, 10 and 5. The same block seeds both the areal map and the cross map.
  uint8_t areal[kArealMapSize] = {};
  const int32_t areal_head[3] = {-1, 10, 5};
  std::memcpy(areal, areal_head, sizeof(areal_head));
  NewList(DT_AREALMAP, areal, kArealMapSize, SHOT, shot, SHOT_AREALMAP);
  NewList(DT_AREALMAP, areal, kArealMapSize, SHOT, shot, SHOT_CROSSMAP);
  NewStoreList(s, DT_POINT, Point{}, SHOT, shot, SHOT_AVGVEL);
  NewNodeTab(SHOT, shot, SHOT_XBINDEX);
  ResetStabilizer(s, shot, 1);
  ResetStereo(s, shot);
  NewNodeTab(SHOT, shot, SHOT_UATTR);
  for (int32_t a : {112, 126, 127}) set_text(a, "");
  set_int(115, 4);
  set_int(116, 0);
  set_text(121, "");
  set_int(122, 1);
  set_text(123, "");
  StringBuf model;
  // The model text is read only when preference 405 holds a string; otherwise attribute 128 gets
  // an empty text.
  if (p.GetSafeType(405) == DT_STR) GetStoreText(p, &model, 405);
  set_text(128, model.Text());
  set_int(129, pref_int(409));
  set_int(130, pref_int(410));
  set_int(131, pref_int(411));
  set_double(132, pref_double(407));
  set_double(133, pref_double(408));
  set_double(134, pref_double(406));
  set_int(135, pref_int(416));
  set_int(kShotSavedWidthAttr, 0);
  set_int(kShotSavedHeightAttr, 0);

  // Runs only after every attribute of the shot is set, and before the closing record and the
  // rebuild.
  RegenAspect(s, shot_runtimes_, shot, 0);
  UndoPut(new UndoReloadShots(this, 1));
  // The records act only on undo and redo, so this rebuild brings the runtimes up to date on the
  // first run.
  shot_runtimes_.Rebuild(*this);
  return shot;
}

}  // namespace molt
