// ShotAttrs: the accessor layer over the shot rows of a scene (node kind SHOT, path
// {1, shot, attribute}): plain getters and setters, the scalar preprocessor key channels, the
// levels and region of interest, and a few values derived from the row. The accessors are
// thin: every write goes through the store's undoable operations and joins the caller's undo
// hold; none opens or accepts an undo unit, flushes caches or redraws. The colour-curve and
// stereo operations are in shot_curves.h and shot_stereo.h.
//
// Reads tolerate an attribute the row lacks (an older scene) and answer its neutral value.
// Main thread (or a remote-control thread while the main thread is parked); no locks.
#pragma once

#include <cstdint>

#include "foundation/string_buf.h"
#include "scene/scene_store.h"
#include "scene/shot_attr_numbers.h"

namespace molt {

// The region of interest of a frame: centre and size in -1 .. 1 image coordinates.
struct RoiKey {
  double centre_x = 0;
  double centre_y = 0;
  double width = 1;
  double height = 1;
};

class ShotAttrs {
 public:
  explicit ShotAttrs(SceneStore& scene) : scene_(scene) {}

  // ---- Plain values
  double Aspect(int shot) const { return Double(shot, SHOT_ASPECT, 0); }
  double SourceAspect(int shot) const { return Double(shot, SHOT_SRCASP, 0); }
  double RefAspect(int shot) const { return Double(shot, SHOT_REFASP, 0); }
  void SetRefAspect(int shot, double v) { SetDouble(shot, SHOT_REFASP, v); }
  int32_t FirstFrame(int shot) const { return Int(shot, SHOT_START, 0); }
  void SetFirstFrame(int shot, int32_t v) { SetInt(shot, SHOT_START, v); }
  int32_t LastFrame(int shot) const { return Int(shot, SHOT_END, 0); }
  void SetLastFrame(int shot, int32_t v) { SetInt(shot, SHOT_END, v); }
  void SetFrameCount(int shot, int32_t v) { SetInt(shot, SHOT_FRAMECNT, v); }
  void SetHiRezFactor(int shot, int32_t v) { SetInt(shot, SHOT_HIREZ, v); }
  int32_t HandHeld(int shot) const { return Int(shot, SHOT_HANDHELD, 0); }
  void SetHandHeld(int shot, int32_t v) { SetInt(shot, SHOT_HANDHELD, v); }
  void SetKeepAlpha(int shot, int32_t v) { SetInt(shot, SHOT_KEEPALPHA, v); }
  void SetTrackerFilterType(int shot, int32_t v) { SetInt(shot, SHOT_SUPVFILT, v); }
  void SetStereoType(int shot, int32_t v) { SetInt(shot, SHOT_STEREO, v); }
  void SetOutputDepth(int shot, int32_t v) { SetInt(shot, SHOT_16BITOUT, v); }
  void SetRenderFile(int shot, const char* v) { SetText(shot, SHOT_RENDER_FILE, v); }
  void SetRenderSettings(int shot, const char* v) { SetText(shot, SHOT_RENDER_SET, v); }
  void SetRenderCompression(int shot, const char* v) { SetText(shot, SHOT_RENDER_COMPR, v); }
  void SetRenderReady(int shot, int32_t v) { SetInt(shot, SHOT_RENDER_READY, v); }
  void SetDoCorners(int shot, int32_t v) { SetInt(shot, kShotDoCornersAttr, v); }
  int32_t IsSurvey(int shot) const { return Int(shot, kShotIsSurveyAttr, 0); }
  void SetIsSurvey(int shot, int32_t v) { SetInt(shot, kShotIsSurveyAttr, v); }
  void SetRollingEnabled(int shot, int32_t v) { SetInt(shot, kShotRollingEnableAttr, v); }
  void SetRollingShutter(int shot, double v) { SetDouble(shot, kShotRollingShutterAttr, v); }
  void SetPreviewFile(int shot, const char* v) { SetText(shot, kShotPreviewFileAttr, v); }
  void SetPreviewCompression(int shot, const char* v) { SetText(shot, kShotPreviewComprAttr, v); }
  void SetPreviewSettings(int shot, const char* v) { SetText(shot, kShotPreviewSetAttr, v); }
  int32_t LightInvariant(int shot) const { return Int(shot, kShotLightInvariantAttr, 0); }
  void SetLightInvariant(int shot, int32_t v) { SetInt(shot, kShotLightInvariantAttr, v); }
  // Blip densities: elements 8 and 9 of the blip-parameter table.
  void SetBigBlipDensity(int shot, double v);
  void SetSmallBlipDensity(int shot, double v);
  void SetPreSubsample(int shot, int32_t v) { SetInt(shot, SHOT_PRESUB, v); }
  void SetPreApply(int shot, int32_t v) { SetInt(shot, SHOT_PREAPPLY, v); }
  void SetPreChannel(int shot, int32_t v) { SetInt(shot, SHOT_PRECHAN, v); }
  void SetPreInvert(int shot, int32_t v) { SetInt(shot, SHOT_PREINVERT, v); }
  void SetPreInterp(int shot, int32_t v) { SetInt(shot, SHOT_PREINTERP, v); }
  void SetPreMirror(int shot, int32_t v) { SetInt(shot, SHOT_PREMIRROR, v); }
  void SetPreLensName(int shot, const StringBuf& v) { SetText(shot, SHOT_PRELENSNAME, v.Text()); }
  // Empty when absent.
  void PreColorMapName(int shot, StringBuf* out) const;
  void SetPreColorMapName(int shot, const StringBuf& v) {
    SetText(shot, SHOT_PRECOLORNAME, v.Text());
  }
  int32_t VRMode(int shot) const { return Int(shot, kShotVrModeAttr, 0); }
  void SetVRMode(int shot, int32_t v) { SetInt(shot, kShotVrModeAttr, v); }
  // The lens type stored without any parameter change (scene loading).
  void SetPreLensTypeRaw(int shot, int32_t v) { SetInt(shot, kShotLensKindAttr, v); }
  // Left, top, right, bottom.
  void GetPadding(int shot, double out[4]) const;
  void SetPadding(int shot, const double padding[4]);
  // The colour-curve range: input minimum, output minimum, input maximum, output maximum.
  void GetColorQuad(int shot, double out[4]) const;
  void SetColorQuad(int shot, const double quad[4]);

  // ---- Scalar preprocessor key channels (blur 28, luma blur 113, chroma blur 114, high-pass
  // 65, denoise 117, and the others the preprocessor keys through the generic forms)

  // The value at the frame: the key on it, else the spline through the keys.
  double ChannelAt(int shot, int32_t attr, int32_t frame) const;
  // Inserts or replaces the key at the frame (its type taken from the key before it).
  void SetChannelKey(int shot, int32_t attr, int32_t frame, double value);
  // Flags: kDeleteAllKeys, kDeleteKeysFromFrame, else the key on the frame; nothing replaces
  // the deleted keys.
  int32_t DeleteChannelKeys(int shot, int32_t attr, int32_t frame, int32_t flags);
  // The index of the key on the frame, -1 when none.
  int32_t FindChannelKey(int shot, int32_t attr, int32_t frame) const;

  double PreBlurAt(int shot, int32_t f) const { return ChannelAt(shot, SHOT_PREBLUR, f); }
  void SetPreBlurKey(int shot, int32_t f, double v) { SetChannelKey(shot, SHOT_PREBLUR, f, v); }
  int32_t DeletePreBlurKeys(int shot, int32_t f, int32_t flags) {
    return DeleteChannelKeys(shot, SHOT_PREBLUR, f, flags);
  }
  int32_t FindPreBlurKey(int shot, int32_t f) const {
    return FindChannelKey(shot, SHOT_PREBLUR, f);
  }
  double PreLumaBlurAt(int shot, int32_t f) const { return ChannelAt(shot, kShotLumaBlurAttr, f); }
  void SetPreLumaBlurKey(int shot, int32_t f, double v) {
    SetChannelKey(shot, kShotLumaBlurAttr, f, v);
  }
  int32_t DeletePreLumaBlurKeys(int shot, int32_t f, int32_t flags) {
    return DeleteChannelKeys(shot, kShotLumaBlurAttr, f, flags);
  }
  int32_t FindPreLumaBlurKey(int shot, int32_t f) const {
    return FindChannelKey(shot, kShotLumaBlurAttr, f);
  }
  double PreChromaBlurAt(int shot, int32_t f) const {
    return ChannelAt(shot, kShotChromaBlurAttr, f);
  }
  void SetPreChromaBlurKey(int shot, int32_t f, double v) {
    SetChannelKey(shot, kShotChromaBlurAttr, f, v);
  }
  int32_t DeletePreChromaBlurKeys(int shot, int32_t f, int32_t flags) {
    return DeleteChannelKeys(shot, kShotChromaBlurAttr, f, flags);
  }
  int32_t FindPreChromaBlurKey(int shot, int32_t f) const {
    return FindChannelKey(shot, kShotChromaBlurAttr, f);
  }
  double PreHipassAt(int shot, int32_t f) const { return ChannelAt(shot, SHOT_PREHIPASS, f); }
  void SetPreHipassKey(int shot, int32_t f, double v) { SetChannelKey(shot, SHOT_PREHIPASS, f, v); }
  int32_t DeletePreHipassKeys(int shot, int32_t f, int32_t flags) {
    return DeleteChannelKeys(shot, SHOT_PREHIPASS, f, flags);
  }
  int32_t FindPreHipassKey(int shot, int32_t f) const {
    return FindChannelKey(shot, SHOT_PREHIPASS, f);
  }
  double PreDenoiseAt(int shot, int32_t f) const { return ChannelAt(shot, kShotDenoiseAttr, f); }
  void SetPreDenoiseKey(int shot, int32_t f, double v) {
    SetChannelKey(shot, kShotDenoiseAttr, f, v);
  }
  int32_t DeletePreDenoiseKeys(int shot, int32_t f, int32_t flags) {
    return DeleteChannelKeys(shot, kShotDenoiseAttr, f, flags);
  }
  int32_t FindPreDenoiseKey(int shot, int32_t f) const {
    return FindChannelKey(shot, kShotDenoiseAttr, f);
  }

  // ---- Levels and region of interest

  // Black, middle, white at the frame and whether a key lies on it; (0, 0.5, 1) and false
  // without keys.
  bool GetLevelsKey(int shot, int32_t frame, double* black, double* middle, double* white) const;
  void SetPreLevelsKey(int shot, int32_t frame, double black, double middle, double white);
  // As DeleteChannelKeys, but a channel left without keys gets its default back at frame 0.
  void DeleteLevelsKeys(int shot, int32_t frame, int32_t flags);
  // Centre (22) and size (72) at the frame, and whether the centre has a key on it;
  // (0, 0, 1, 1) and false without centre keys.
  bool GetROIKey(int shot, int32_t frame, RoiKey* out) const;
  void SetROIKey(int shot, int32_t frame, const RoiKey& roi);
  void DeleteROIKeys(int shot, int32_t frame, int32_t flags);

  // ---- Derived values

  // SHOT_16BITOUT when 0 or more, else SHOT_16BITSRC.
  int32_t OutputDepth(int shot) const;
  // More than one alpha level, keep-alpha, or the alpha channel selected.
  bool UsesAlpha(int shot) const;
  // Deletes the per-frame skip flags from n on.
  void TruncateSkipFrames(int shot, int32_t n);
  // The shot's roto splines (SHOT_SPLINES): inserts one at a position; removes one and
  // returns it.
  void InsertSplineAt(int shot, int32_t position, int32_t spline);
  int32_t RemoveSplineAt(int shot, int32_t position);

 private:
  int32_t Int(int shot, int32_t attr, int32_t missing) const;
  double Double(int shot, int32_t attr, double missing) const;
  void SetInt(int shot, int32_t attr, int32_t v);
  void SetDouble(int shot, int32_t attr, double v);
  void SetText(int shot, int32_t attr, const char* v);

  SceneStore& scene_;
};

}  // namespace molt
