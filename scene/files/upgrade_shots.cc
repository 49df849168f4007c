// Upgrade steps of shots (node kind SHOT), in the order of the releases that added the
// attributes. The preprocessor's key formats of the oldest releases are converted by their
// own step (UpgradePreprocessorKeys) where the preprocessor provides one.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/ui_services.h"
#include "imaging/shot_defaults.h"
#include "lens/lens_params.h"
#include "preprocess/prep_defaults.h"
#include "scene/document/scene_document.h"
#include "scene/files/scene_release.h"
#include "scene/files/scene_upgrade.h"
#include "scene/files/upgrade_prep.h"
#include "scene/files/upgrade_steps.h"
#include "scene/shot_attr_numbers.h"
#include "tracking/config_store.h"

namespace molt {
namespace {

// Slot count of a shot table of the current layout; Late pads any shorter table by writing a null
// node into the last slot, index 287.
constexpr int32_t kShotSlotsNow = 288;
// Byte size of one areal-map element; IdentityArealMaps passes a buffer of this size as the list's
// default element.
constexpr int32_t kArealMapSize = 1572;
// Shots read from release codes below this, with SHOT_PREAPPLY set, make Middle show the
// manual-changes message.
constexpr int32_t kPreApplyChangedIn = 1604;
constexpr int32_t kLensKindAttr = 120, kLensParamsAttr = 160;
constexpr int32_t kStereoSameIdBefore = 201212;  // release 2012.11 and before

// Applies every upgrade step to one shot row in a fixed order. Most steps test the slot count
// through Upto before writing, so what earlier steps write raises the count that later tests see.
// count_ sums the steps that ran, and Run returns it.
class ShotSteps {
 public:
  ShotSteps(SceneDocument& doc, int32_t i, int32_t code) : doc_(doc), s_(doc), i_(i), code_(code) {}
  int32_t Run();

 private:
  int32_t Count() const { return ItemSlots(s_, SHOT, i_); }
  // True while the table has at most `slots` slots; a table of 116 slots skips every step up to
  // Upto(115) and runs Upto(116) onward.
  bool Upto(int32_t slots) const { return Count() <= slots; }
  void Int(int32_t a, int32_t v) { PutInt(s_, v, SHOT, i_, a); }
  void Double(int32_t a, double v) { PutDouble(s_, v, SHOT, i_, a); }
  void Text(int32_t a, const char* v) { PutText(s_, v, SHOT, i_, a); }
  // Gives 0 when the attribute is absent or cannot be read as an int.
  int32_t ReadInt(int32_t a) const { return SafeStoreInt(s_, 0, SHOT, i_, a); }
  // The channel's default is (v0, v1, v2) at frame -1, and element 0 holds the same value at frame
  // 0.
  void Keyed(int32_t a, double v0, double v1, double v2, int32_t type) {
    NewKeyedChannel(s_, SHOT, i_, a, v0, v1, v2, -1, type, v0, v1, v2);
  }
  // A new list of areal maps whose default is the identity map (as a new shot has).
  void IdentityArealMaps(int32_t a) {
    std::vector<uint8_t> areal(kArealMapSize);
    // The three ints fill the first 12 bytes; the remaining bytes keep the zeros the vector was
    // created with.
    const int32_t head[3] = {-1, 10, 5};
    std::memcpy(areal.data(), head, sizeof(head));
    s_.NewList(DT_AREALMAP, areal.data(), kArealMapSize, SHOT, i_, a);
  }
  void Early();
  void Middle();
  void BlipParams();
  void Late();

  SceneDocument& doc_;
  SceneStore& s_;
  int32_t i_;
  int32_t code_;
  int32_t count_ = 0;
};

void ShotSteps::Early() {
  // An int rate from an old file is read before its slot is emptied, then written back as a
  // double, so 24 becomes 24.0.
  if (s_.GetSafeType(SHOT, i_, SHOT_RATE) == DT_INT) {
    const double rate = ReadInt(SHOT_RATE);
    s_.PutNode(nullptr, SHOT, i_, SHOT_RATE);
    Double(SHOT_RATE, rate);
  }
  // A shot of at most 33 slots gets every preprocessor attribute at once: the colour and scale
  // factors 1, the others 0, and the level and region-of-interest key channels.
  if (Upto(33)) {
    Double(SHOT_BIASTIME, 0.0);
    Int(SHOT_SYNC, 0);
    Int(SHOT_PRESUB, 1);
    Double(SHOT_PRECOLOR, 1.0);
    Double(SHOT_PREHUE, 0.0);
    Double(SHOT_PREDISTORT, 0.0);
    Double(SHOT_PRESCALE, 1.0);
    Int(SHOT_PREAPPLY, 0);
    Int(SHOT_PRECHAN, 0);
    Int(SHOT_PREINVERT, 0);
    Double(SHOT_PREBLUR, 0.0);
    for (int32_t a = SHOT_PREPADL; a <= SHOT_PREPADB; ++a) Double(a, 0.0);
    Keyed(SHOT_PRELEVTRK, 0, 0.5, 1, 0);
    Keyed(SHOT_PREROICTR, 0, 0, 0, 0);
    NewByteList(s_, 0, SHOT, i_, SHOT_SKIPFRAME);
    ++count_;
  }
  // Each one-line step uses the comma operator, so count_ rises only when its Upto test holds.
  if (Upto(35)) RegenAspect(s_, doc_.shot_runtimes(), i_, 1), ++count_;
  if (Upto(36)) IdentityArealMaps(SHOT_AREALMAP), ++count_;
  if (Upto(37)) NewStoreList(s_, DT_POINT, Point{0, 0}, SHOT, i_, SHOT_AVGVEL), ++count_;
  if (Upto(44)) ResetGreenScreenKey(s_, i_), ++count_;
  if (Upto(57)) ResetStabilizer(s_, i_, 1), ++count_;
  if (Upto(64)) Int(SHOT_KEEPALPHA, 0), ++count_;
  if (Upto(65)) Double(SHOT_PREHIPASS, 0.0), ++count_;
  if (Upto(66)) Int(SHOT_PREINTERP, 0), ++count_;
  if (Upto(67)) Int(SHOT_SUPVFILT, 0), ++count_;
  if (Upto(68)) {
    const int32_t interlace = ReadInt(SHOT_INTLC);
    // Interlace modes 1 and 2 halve the count; END 99 gives (99 + 1) / 2 = 50, and with any other
    // mode it gives 100.
    const int32_t d = interlace == 1 || interlace == 2 ? 2 : 1;
    Int(SHOT_FRAMECNT, (ReadInt(SHOT_END) + 1) / d);
    ++count_;
  }
  if (Upto(69)) Int(SHOT_STEREO, 0), ++count_;
}

void ShotSteps::Middle() {
  if (Upto(70)) Keyed(SHOT_PRECUBIC, 0, 0, 0, 1), ++count_;
  if (Upto(71)) Text(SHOT_PRELENSNAME, ""), ++count_;
  if (Upto(72)) Keyed(SHOT_PREROISIZ, 1, 1, 0, 0), ++count_;
  if (Upto(73)) IdentityArealMaps(SHOT_CROSSMAP), ++count_;
  if (Upto(74)) s_.NewNodeTab(SHOT, i_, SHOT_XBINDEX), ++count_;
  if (Upto(75)) Text(SHOT_PRECOLORNAME, ""), ++count_;
  if (Upto(76)) Keyed(SHOT_PREEXPOSE, 0, 0, 0, 1), ++count_;
  if (Upto(77)) Int(SHOT_16BITOUT, -1), ++count_;
  if (Upto(81)) {
    Text(SHOT_RENDER_FILE, "");
    Text(SHOT_RENDER_SET, "");
    Text(SHOT_RENDER_COMPR, "");
    Int(SHOT_RENDER_READY, 0);
    ++count_;
  }
  if (Upto(82)) Int(SHOT_PREMIRROR, 0), ++count_;
  // Six value and weight channel pairs: only the first value channel starts at 0.065, and every
  // weight channel starts at 60.
  if (Upto(102)) {
    for (int k = 0; k < 6; ++k) {
      NewGenKeyChannel(s_, SHOT, i_, SHOT_STIOD_VAL + k, k == 0 ? 0.065 : 0, 0, 0, -1, 1);
      NewGenKeyChannel(s_, SHOT, i_, SHOT_STIOD_WEI + k, 60, 0, 0, -1, 1);
    }
    NewIntList(s_, 0, SHOT, i_, SHOT_STAXIS_LOCK);
    Int(SHOT_STDOMIN, 1);
    for (int32_t a = SHOT_STIOD_MD; a < SHOT_STIOD_MD + 6; ++a) Int(a, 0);
    ++count_;
  }
  if (Upto(103)) s_.NewNodeTab(SHOT, i_, SHOT_UATTR), ++count_;
  if (Upto(104)) Int(kShotDoCornersAttr, 0), ++count_;
  if (Upto(105)) PutId(s_, NewUniqueId(), SHOT, i_, kShotUidAttr), ++count_;
  if (Upto(106)) Int(kShotIsSurveyAttr, 0), ++count_;
  if (Upto(108)) {
    Int(kShotRollingEnableAttr, 0);
    // The rolling-shutter value starts from preference 115, or 0.0 when that preference is absent.
    Double(kShotRollingShutterAttr, SafeStoreDouble(doc_.prefs(), 0.0, 115));
    ++count_;
  }
  if (Upto(111)) Text(109, ""), Text(110, ""), Text(111, ""), ++count_;
  if (Upto(112)) Text(112, ""), ++count_;
  if (Upto(114)) Double(113, 0.0), Double(114, 0.0), ++count_;
  if (Upto(115)) Int(115, 4), ++count_;
  if (Upto(116)) Int(116, 0), ++count_;
  if (Upto(118)) Double(117, 0.0), Int(118, 0), ++count_;
  // Not a counted step: this runs for every shot read from an older code whose preapply flag is
  // set, whatever its slot count.
  if (ReadInt(SHOT_PREAPPLY) != 0 && code_ < kPreApplyChangedIn)
    Ui().ShowMessage(
        "MANUAL CHANGES REQUIRED! On the Image Preprocessor's Output tab, enable Resampling and "
        "set "
        "the size and aspect to the ORIGINAL distorted shot's--the desired output's. On the Shot "
        "Settings panel, set the aspect ratio to the undistorted shot's--the input's.",
        "Moltrave", kMbOk | kMbIconInformation);
}

void ShotSteps::Late() {
  if (Upto(120)) Keyed(119, 0, 0, 0, 1), Int(120, 1), ++count_;
  if (Upto(121)) Text(121, ""), ++count_;
  if (Upto(122)) Int(122, 1), ++count_;
  if (Upto(123)) Text(123, ""), ++count_;
  if (Upto(125)) Keyed(124, 1, 0, 0, 1), Keyed(125, 1, 0, 0, 1), ++count_;
  // Runs for every release code up to 1903 and adds the number of keys changed, not one.
  if (code_ <= 1903) count_ += RootEccentricityKeys(s_, SHOT, i_);
  if (Upto(127)) Text(126, ""), Text(127, ""), ++count_;
  if (Upto(134)) {
    Text(128, "");
    for (int32_t a = 129; a <= 131; ++a) Int(a, 0);
    for (int32_t a = 132; a <= 134; ++a) Double(a, 0.0);
    ++count_;
  }
  if (Upto(135)) Int(135, 0), ++count_;
  if (Upto(138)) {
    const SceneStore& p = doc_.prefs();
    // Preference 61 is copied as an int. Preferences 236 and 237 are copied as doubles, with that
    // same preference read as an int (0 if absent) as the fallback.
    Int(136, SafeStoreInt(p, 0, 61));
    Double(137, SafeStoreValue<double>(p, DT_DBL, SafeStoreInt(p, 0, 236), 236));
    Double(138, SafeStoreValue<double>(p, DT_DBL, SafeStoreInt(p, 0, 237), 237));
    ++count_;
  }
  if (Upto(140)) Int(139, 0), Int(140, 0), ++count_;
  // The helpers from here on run for every shot and decide by their own tests whether anything
  // changes.
  count_ += UpgradeColorCurves(s_, SHOT, i_);
  if (code_ < 2201) DropLevelsUnderColorPreset(s_, SHOT, i_);
  // Only a shot whose SHOT_PREBLUR is still a plain double is converted, so the conversion happens
  // once.
  if (s_.GetSafeType(SHOT, i_, SHOT_PREBLUR) == DT_DBL)
    ConvertPrepParamsToKeys(s_, SHOT, i_, false);
  if (s_.GetSafeCount(SHOT, i_) < kShotSlotsNow) s_.PutNode(nullptr, SHOT, i_, kShotSlotsNow - 1);
  // The lens kind falls back to 1 when absent; a nonzero result from the reset counts as one step.
  const auto lens = static_cast<uint32_t>(SafeStoreInt(s_, 1, SHOT, i_, kLensKindAttr));
  if (ResetLensParams(s_, lens, SHOT, i_, kLensParamsAttr, kLensResetChanged) != 0) ++count_;
  count_ += UpgradePreprocessorKeys(s_, SHOT, i_);
  BlipParams();
}

void ShotSteps::BlipParams() {
  // Only a shot whose SHOT_BLIPAR is a nested table is changed.
  if (s_.GetSafeType(SHOT, i_, SHOT_BLIPAR) != DT_NOD) return;
  // The slot count is taken once, before any write, so both blocks test the original size: 9 slots
  // run both blocks, 15 run only the second, and 21 or more run neither.
  const int32_t slots = s_.GetCount(SHOT, i_, SHOT_BLIPAR);
  // Same rule as ClearSlotUnless, applied to a slot of the nested table.
  auto clear = [&](int32_t slot, int32_t type) {
    const int32_t have = s_.GetSafeType(SHOT, i_, SHOT_BLIPAR, slot);
    if (have != DT_NUL && have != type) s_.PutNode(nullptr, SHOT, i_, SHOT_BLIPAR, slot);
  };
  auto put_int = [&](int32_t slot, int32_t v) {
    clear(slot, DT_INT);
    SetStoreInt(s_, v, SHOT, i_, SHOT_BLIPAR, slot);
  };
  auto put_double = [&](int32_t slot, double v) {
    clear(slot, DT_DBL);
    SetStoreDouble(s_, v, SHOT, i_, SHOT_BLIPAR, slot);
  };
  if (slots <= 9) {
    // The two densities come from the tuning set named by the global entry when it holds them,
    // else 0.002 and 0.001.
    const int32_t set = TuningStore().GetInt(FourCC("glob"), FourCC("dcor"));
    const auto constant = [&](int32_t code, double fallback) {
      return TuningStore().Has(set, code) ? TuningStore().GetDouble(set, code) : fallback;
    };
    put_double(SHOT_BLIPAR_SMLDENS, constant(FourCC("sdns"), 0.002));
    put_double(SHOT_BLIPAR_BIGDENS, constant(FourCC("bdns"), 0.001));
    ++count_;
  }
  if (slots <= 20) {
    put_int(10, 7);
    put_double(11, 0.024414807580797754);
    put_double(12, 0.2);
    put_int(13, 12);
    put_int(14, 18);
    put_int(15, 4);
    put_int(16, 3);
    put_int(17, 10);
    put_double(18, 33.75);
    put_double(19, 45.0);
    put_double(20, 0.24414807580797754);
    ++count_;
  }
}

// Late runs last: it pads the table to the current layout before the preprocessor key conversion
// and the blip parameters.
int32_t ShotSteps::Run() {
  Early();
  Middle();
  Late();
  return count_;
}

// Stereo pairs of releases up to 2012.11 could share one id; the right eye gets its own.
int32_t SplitStereoIds(SceneDocument& doc) {
  int32_t count = 0;
  for (int32_t i = 1; i < RowCount(doc, SHOT); ++i) {
    if (SafeStoreInt(doc, 0, SHOT, i, SHOT_STEREO) != 2 ||
        SafeStoreInt(doc, 0, SHOT, i - 1, SHOT_STEREO) != 1)
      continue;
    if (SafeStoreId(doc, 0, SHOT, i, kShotUidAttr) !=
        SafeStoreId(doc, 1, SHOT, i - 1, kShotUidAttr))
      continue;
    PutId(doc, NewUniqueId(), SHOT, i, kShotUidAttr);
    ++count;
  }
  return count;
}

}  // namespace

// Rows that are not tables are skipped. The stereo ids are split after every shot is upgraded,
// since each split compares a shot with the row before it; 1e-9 absorbs rounding in the double
// release number.
int32_t UpgradeShots(SceneDocument& doc, const UpgradeContext& context) {
  int32_t count = 0;
  for (int32_t i = 0; i < RowCount(doc, SHOT); ++i)
    if (doc.GetSafeType(SHOT, i) == DT_NOD) count += ShotSteps(doc, i, context.code).Run();
  if (context.release <= 2012.11 + 1e-9) count += SplitStereoIds(doc);
  return count;
}

}  // namespace molt
