/*
 * Turns a footage file into a shot's set-up. ReadFootage opens a reader for the shot and reads the
 * frame at the shot's start. It passes that frame through the preprocessor and records source and
 * working sizes, depth and bytes per frame in a ShotSetupState. Frame counts, start and end are
 * kept in fields, which is twice the reader's frames for interlaced shots, while SHOT_FRAMECNT
 * holds frames. SetShotImageFile and EditShot first confirm the chosen file, then call ReadFootage
 * and make their scene writes inside undo units; EditShot also matches the old and new timing and
 * runs the dialog hook.
 */
#include "imaging/setup/read_footage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/error_log.h"
#include "foundation/ui_services.h"
#include "imaging/readers/reader_cache.h"
#include "imaging/requests/fetch_request.h"
#include "imaging/sequences/sep_alpha.h"
#include "imaging/setup/shot_timing.h"
#include "imaging/shot_runtime.h"
#include "imaging/shots/shot_reads.h"
#include "preprocess/prep_defaults.h"
#include "preprocess/prep_process_frame.h"
#include "scene/datum_types.h"
#include "scene/pref_store.h"
#include "scene/shot_attr_numbers.h"
#include "scene/shot_axs.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {

namespace {

constexpr int32_t kPlateUnitsPref = 29;
constexpr int32_t kDefaultFpsPref = 327;
constexpr int32_t kAutoVrPref = 344;
constexpr int32_t kAutoSqueezePref = 496;
constexpr int32_t kInitResamplePref = 483;
constexpr const char* kIndexingNotice =
    "*** Indexing your shot. May be unresponsive for seconds to minutes, please be patient!";
constexpr const char* kShotFileFilter = "Shot Files\0*.*\0";

ShotSettingsDialogFn g_dialog = nullptr;

int32_t FieldsPerFrame(const SceneStore& scene, int32_t shot) {
  const int32_t mode = SafeStoreInt(scene, 0, SHOT, shot, SHOT_INTLC);
  // Interlace modes 1 and 2 count two fields per frame; any other mode counts one.
  return mode == 1 || mode == 2 ? 2 : 1;
}

// Gives a reader back to the idle-reader cache when it came from there, else destroys it.
void GiveBack(Reader* reader) {
  if (!reader) return;
  if (reader->Client()) ReleaseReader(reader);
  else delete reader;
}

// A yes/no preference that is asked once: -1 asks, and the answer is stored.
bool AskedOnce(int32_t pref, const char* question) {
  int32_t answer = PrefInt(pref);
  // -1 means not yet asked. The answer is stored as 1 or 0, so later calls return it without
  // asking.
  if (answer == -1) {
    answer = Ui().ShowMessage(question, "Moltrave", kMbYesNo | kMbIconQuestion) == kIdYes ? 1 : 0;
    SetPrefInt(pref, answer);
  }
  return answer != 0;
}

void InitialiseShot(ShotSetupState& st, Reader* reader, int32_t n) {
  SceneStore& scene = *st.scene;
  const int32_t s = st.shot;
  SetStoreInt(scene, 0, SHOT, s, SHOT_START);
  // End is the last field: a 100-frame interlaced clip gives frameCount 200 and end 199, while
  // SHOT_FRAMECNT gets the reader's 100.
  SetStoreInt(scene, st.frameCount - 1, SHOT, s, SHOT_END);
  SetStoreInt(scene, n, SHOT, s, SHOT_FRAMECNT);
  double rate = reader->FrameRate() * st.fieldsPerFrame;
  // A reader that reports no rate falls back to the default-rate preference.
  if (rate == 0) rate = PrefDouble(kDefaultFpsPref);
  SetStoreDouble(scene, rate, SHOT, s, SHOT_RATE);
  const int32_t w = reader->Width(), h = reader->Height();
  double aspect = reader->Aspect();
  // These two sizes take a fixed display aspect, whatever the reader reports.
  if (w == 1440 && h == 1080) aspect = 16.0 / 9.0;
  else if (w == 720) aspect = 4.0 / 3.0;
  SetStoreDouble(scene, aspect, SHOT, s, SHOT_REFASP);
  if (w > 0 && h > 0) {
    // Pixel aspect is display aspect divided by width over height. 1440 x 1080 at 16:9 gives 1.333
    // and, being over 1000 wide, asks the question; 720 x 480 at 4:3 gives 0.889 but is too narrow
    // to ask.
    const double pixel = aspect / w * h;
    if (std::fabs(pixel - 1) > 0.001 && w > 1000) {
      char question[600];
      std::snprintf(question, sizeof question,
                    "The pixel aspect ratio is %.3g. When shots with non-square pixels are opened, automatically initialize the anamorphic squeeze ratio to the pixel aspect ratio? This answer will be saved as an Image Input preference for future shots with non-square pixels. (You can change the preference or shot settings later.)",
                    pixel);
      if (AskedOnce(kAutoSqueezePref, question)) SetStoreDouble(scene, pixel, SHOT, s, SHOT_SQEZ);
    }
  }
  RegenAspect(scene, *st.runtimes, s, 0);
  // Only footage that is exactly 2:1, such as 3840 x 1920, is asked about.
  if (h > 0 && double(w) / h == 2.0 &&
      AskedOnce(kAutoVrPref, "Is this a 360VR shot? This will be saved as an Image Input preference for future 2:1 horizontal:vertical resolution shots."))
    SetStoreInt(scene, 1, SHOT, s, kShotVrModeAttr);
}

}  // namespace

ShotSetupState::ShotSetupState(SceneStore& s, ShotRuntimeTable& r, int32_t shot_index)
    : units(PrefDouble(kPlateUnitsPref) > 0 ? PrefDouble(kPlateUnitsPref) : 1.0), scene(&s), runtimes(&r),
      shot(shot_index) {
  // With no shot (-1), the default of one field per frame stays.
  if (shot >= 0) fieldsPerFrame = FieldsPerFrame(s, shot);
}

bool ReadFootage(ShotSetupState& st, bool initialise) {
  SceneStore& scene = *st.scene;
  Reader* reader = OpenShotReader(scene, st.shot, st.name);
  if (!reader) return false;
  st.fieldsPerFrame = FieldsPerFrame(scene, st.shot);
  // A null-type reader has no frame count of its own, so the stored count is kept.
  const int32_t n = reader->TypeCode() == kNullReaderType ? SafeStoreInt(scene, 0, SHOT, st.shot, SHOT_FRAMECNT)
                                                          : reader->FrameCount();
  st.frameCount = n * st.fieldsPerFrame;
  // Initialising first means the start read just below is the 0 just written.
  if (initialise) InitialiseShot(st, reader, n);
  ShotReads reads(scene, st.shot);
  // SHOT_START is in fields, and dividing gives the reader's frame; field 10 of an interlaced shot
  // is frame 5.
  const int32_t k = reads.Int(SHOT_START) / st.fieldsPerFrame;
  const FrameReadParams params = {1, reads.Int(SHOT_16BITSRC), reads.Double(SHOT_RANGEADJ)};
  ImgBuffer* frame = reader->ReadFrame(k, params);
  if (!frame) {
    GiveBack(reader);
    return false;
  }
  // A separate alpha is merged only when there is a footage name and its set-up succeeds. It is
  // matched to the frame's own file name when the reader gives one, and that name is then freed
  // with free.
  if (!st.name.Empty()) {
    SepAlpha alpha;
    if (alpha.SetUp(reader->TypeCode(), st.name, reads.Text(kShotAlphaNameAttr))) {
      StringBuf main_name = st.name;
      if (char* file = reader->FrameFileName(k)) {
        main_name.AssignText(file);
        std::free(file);
      }
      alpha.ApplyToFrame(frame, k, main_name, params.wantAlpha != 0);
    }
  }
  // Source size and depth come from the raw frame; working size and bytes come from the
  // preprocessed frame below.
  st.depth = frame->SourceDepth();
  st.sourceWidth = frame->Wid();
  st.sourceHeight = frame->Hei();
  ShotAxs shots(&scene, PrefStore());
  FetchRequestHolder request(FetchRequest(shots, st.shot, k * st.fieldsPerFrame, 3));
  ImgBuffer* work = PrepProcessFrame(request, 0, frame, 0, 0);
  if (!work) {
    GiveBack(reader);
    return false;
  }
  st.alphaBytesPerFrame = work->AlphaBytes();
  // Alpha bytes count only when the shot uses alpha, and stereo doubles both. So 6 MB of pixels
  // plus 2 MB of alpha become 16 MB, with 4 MB of alpha.
  st.bytesPerFrame = work->PixelBytes() + (reads.UsesAlpha() ? st.alphaBytesPerFrame : 0);
  st.workWidth = work->Wid();
  st.workHeight = work->Hei();
  work->Release();
  if (reads.Int(SHOT_STEREO)) st.bytesPerFrame *= 2, st.alphaBytesPerFrame *= 2;
  st.aspectWidth = st.sourceWidth;
  st.aspectHeight = st.sourceHeight;
  GiveBack(reader);
  return true;
}

void SetShotSettingsDialog(ShotSettingsDialogFn dialog) { g_dialog = dialog; }

namespace {

// Asks for a footage file into *name; false when the user cancelled.
bool ChooseFootage(StringBuf* name) {
  FileChoice choice;
  choice.title = "Select Image File";
  // The length from sizeof includes the embedded and final NUL bytes, which an assignment from a
  // plain C string would cut off at the first NUL.
  choice.filter.assign(kShotFileFilter, sizeof("Shot Files\0*.*\0"));
  choice.path = name->Text();
  if (!Ui().ChooseFile(choice)) return false;
  name->AssignText(choice.path.c_str());
  return true;
}

// Opens the footage once as the user's choice (a relocation question may rewrite the name);
// false when the user declined.
bool ConfirmFootage(SceneStore& scene, int32_t shot, StringBuf* name) {
  Reader* reader = shot < 0 ? AcquireReader(*name) : OpenShotReader(scene, shot, *name);
  // A file that no reader opens is passed as accepted; ReadFootage then reports the failure.
  if (!reader) return true;
  // A declined relocation deletes the reader instead of returning it to the cache.
  if (reader->ConfirmRelocation(nullptr, *name) < 0) {
    delete reader;
    return false;
  }
  GiveBack(reader);
  return true;
}

// The preprocessor's output size follows the shot while it is still the untouched default
// (1920 x 1080 at 16:9) and the shot is not in Apply mode.
void UpdateDefaultResampling(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot) {
  if ((SafeStoreInt(scene, 0, SHOT, shot, SHOT_GYRO_MODE) & 0x80) || !PrefInt(kInitResamplePref)) return;
  // Any output setting already changed from 1920 x 1080 at 16:9 is left alone.
  if (SafeStoreInt(scene, 0, SHOT, shot, SHOT_GYRO_OUTHRES) != 1920 ||
      SafeStoreInt(scene, 0, SHOT, shot, SHOT_GYRO_OUTVRES) != 1080 ||
      SafeStoreDouble(scene, 0, SHOT, shot, SHOT_GYRO_OUTASP) != 16.0 / 9.0)
    return;
  int32_t w = 0, h = 0;
  runtimes.FrameSize(shot, &w, &h);
  const double aspect = SafeStoreDouble(scene, 0, SHOT, shot, SHOT_ASPECT);
  // Nothing is written when the shot itself is already 1920 x 1080 at 16:9.
  if (w == 1920 && h == 1080 && aspect == 16.0 / 9.0) return;
  scene.UndoBegin();
  SetStoreInt(scene, w, SHOT, shot, SHOT_GYRO_OUTHRES);
  SetStoreInt(scene, h, SHOT, shot, SHOT_GYRO_OUTVRES);
  SetStoreDouble(scene, aspect, SHOT, shot, SHOT_GYRO_OUTASP);
  scene.UndoAccept("Update default resampling");
}

}  // namespace

int32_t ChooseSceneOrImageFile(StringBuf* name) {
  FileChoice choice;
  choice.title = "Select Scene or Image File";
  choice.filter.assign("Image or Moltrave Files\0*.*\0", sizeof("Image or Moltrave Files\0*.*\0"));
  choice.path = name->Text();
  if (!Ui().ChooseFile(choice)) return 0;
  name->AssignText(choice.path.c_str());
  // Extensions compare without regard to case, and .wdl and .mtz return before any reader is
  // opened.
  const char* dot = std::strrchr(name->Text(), '.');
  if (dot && !strcasecmp(dot, ".wdl")) return 3;
  if (dot && !strcasecmp(dot, ".mtz")) return 2;
  ShowStatus(kIndexingNotice);
  Reader* reader = AcquireReader(*name);
  ShowStatus("");
  // Even a file that no reader opens counts as an accepted image choice.
  if (!reader) return 1;
  if (reader->ConfirmRelocation(nullptr, *name) < 0) {
    delete reader;
    return 0;
  }
  GiveBack(reader);
  return 1;
}

int32_t SetShotImageFile(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot, StringBuf* name,
                         bool no_dialog) {
  // An empty name asks for a file; cancelling returns 0 with nothing changed.
  if (name->Empty() && !ChooseFootage(name)) return 0;
  ShowStatus(kIndexingNotice);
  const bool confirmed = ConfirmFootage(scene, shot, name);
  ShowStatus("");
  if (!confirmed) return 0;
  // With no shot, only the choice and the confirmation are made.
  if (shot < 0) return 1;
  ShotSetupState st(scene, runtimes, shot);
  st.name = *name;
  st.oldAspect = SafeStoreDouble(scene, 0, SHOT, shot, SHOT_ASPECT);
  // ReadFootage with initialise writes the shot's range, rate and aspect, so cancelling this unit
  // on failure leaves the scene as it was.
  scene.UndoBegin();
  if (!ReadFootage(st, true)) {
    scene.UndoCancel();
    return 0;
  }
  SetStoreText(scene, name->Text(), SHOT, shot, SHOT_NAME);
  RegenAspect(scene, runtimes, shot, 0);
  scene.UndoAccept("Shot defaults");
  // Runtimes are rebuilt only after the undo unit is accepted.
  runtimes.Rebuild(scene);
  if (no_dialog) return 1;
  return EditShot(scene, runtimes, shot, false, false) ? 1 : 0;
}

bool EditShot(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot, bool change_images, bool full_dialog) {
  ShotSetupState st(scene, runtimes, shot);
  StringBuf name;
  // The name is read only when the attribute holds a string; otherwise the chooser starts from an
  // empty name.
  if (scene.GetSafeType(SHOT, shot, SHOT_NAME) == DT_STR) GetStoreText(scene, &name, SHOT, shot, SHOT_NAME);
  ShotTiming before;
  // The timing of the old footage is captured before any file or name changes.
  before.Collect(scene, runtimes, shot);
  if (change_images) {
    if (!ChooseFootage(&name) || !ConfirmFootage(scene, shot, &name)) return false;
  }
  st.name = name;
  st.timeShiftEnabled = change_images;
  st.oldAspect = SafeStoreDouble(scene, 0, SHOT, shot, SHOT_ASPECT);
  // Without initialise, the stored range and rate are kept; only frameCount and the sizes are
  // measured.
  if (!ReadFootage(st, false)) return false;
  if (change_images) {
    scene.UndoBegin();
    SetStoreText(scene, name.Text(), SHOT, shot, SHOT_NAME);
    scene.UndoAccept("Setting shot name");
    runtimes.ReopenShot(shot);
  }
  const int32_t stored = SafeStoreInt(scene, 0, SHOT, shot, SHOT_FRAMECNT);
  // The stored count is in frames and the measured one is in fields: 100 stored frames in an
  // interlaced shot match a frameCount of 200.
  if (stored * st.fieldsPerFrame != st.frameCount) {
    scene.UndoBegin();
    SetStoreInt(scene, st.frameCount / st.fieldsPerFrame, SHOT, shot, SHOT_FRAMECNT);
    scene.UndoAccept("Change shot length");
  }
  int32_t r = 0;
  if (change_images) {
    ShotTiming after;
    after.Collect(scene, runtimes, shot);
    const bool match_numbers = SafeStoreInt(scene, 0, SHOT, shot, kShotMatchFramesAttr) != 0;
    int32_t frame = 0;
    ShotTimingProposal p = ProposeShotTiming(before, after, match_numbers, false);
    // When the first proposal gives 0, a second proposal is made and applied with the other flag
    // set.
    r = ApplyShotTiming(scene, shot, p, before, false, &frame, &st.timeShift);
    if (r == 0) {
      p = ProposeShotTiming(before, after, match_numbers, true);
      r = ApplyShotTiming(scene, shot, p, before, true, &frame, &st.timeShift);
    }
  }
  // When no timing result of 1 or more was applied and the length changed, the user confirms.
  // Start and end past the new length are then clamped: with 80 fields, start 90 becomes 0 and end
  // 120 becomes 79.
  if (r < 1 && before.frameCount != st.frameCount) {
    char question[400];
    std::snprintf(question, sizeof question,
                  "Shot length changing from %df to %df.\rYou may need to adjust the Time-Shift Animation, Start Frame, and/or End Frame settings, depending on what is happening.",
                  before.frameCount, st.frameCount);
    if (Ui().ShowMessage(question, "Moltrave", kMbOkCancel | kMbIconQuestion) != kIdOk) return false;
    scene.UndoBegin();
    if (SafeStoreInt(scene, 0, SHOT, shot, SHOT_START) >= st.frameCount) SetStoreInt(scene, 0, SHOT, shot, SHOT_START);
    if (SafeStoreInt(scene, 0, SHOT, shot, SHOT_END) >= st.frameCount)
      SetStoreInt(scene, std::max(st.frameCount - 1, 0), SHOT, shot, SHOT_END);
    scene.UndoAccept("Update Start/End Frames");
  }
  // A timing result of 2 skips the dialog.
  if (r != 2) {
    // The full dialog is used when it is asked for, when the images change, or when preference 440
    // is 0.
    st.full = full_dialog || change_images || !PrefInt(440) ? 1 : 0;
    // A hook that returns 0 ends here, after the earlier undo units have already been accepted.
    if (g_dialog && g_dialog(st) == 0) return false;
  }
  // Applied after the dialog, which is given st and so may change st.timeShift.
  if (change_images && st.timeShift != 0) {
    scene.UndoBegin();
    TimeShiftShot(scene, shot, st.timeShift);
    scene.UndoAccept("Time shift");
  }
  UpdateDefaultResampling(scene, runtimes, shot);
  scene.UndoBegin();
  RegenAspect(scene, runtimes, shot, 0);
  scene.UndoAccept("Validate shot");
  runtimes.CheckCachedFrames(shot, true);
  return true;
}

}  // namespace molt
