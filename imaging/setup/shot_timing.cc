/*
 * Turns each footage's facts into a timing summary, compares the old and new summaries, and
 * applies the result. Collect reads the frame range, the rate, the frame count, the first frame
 * number and the first frame's timecode. TimecodeToFrames converts that timecode so both footages
 * sit on one frame axis. ProposeShotTiming works only on the two summaries and builds the text,
 * shift and range, leaving the wording and range rules to SameStart or Shifted. ApplyShotTiming
 * writes the proposal through the installed time-shift hook and SetRange inside an undo hold, then
 * keeps or cancels it by the user's answer.
 */
#include "imaging/setup/shot_timing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/ui_services.h"
#include "imaging/buffers/img_buffer.h"
#include "imaging/shot_runtime.h"
#include "scene/datum_types.h"
#include "scene/shot_attr_numbers.h"

namespace molt {

int32_t TimecodeToFrames(const char* timecode, double rate) {
  int h, m, s, f;
  char s1, s2, s3;
  if (!timecode || std::sscanf(timecode, "%d%c%d%c%d%c%d", &h, &s1, &m, &s2, &s, &s3, &f) != 7)
    return -1;
  // The sign comes from the text: "-00:00:01:00" scans its hours as 0.
  const char* p = timecode;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  const int64_t fps = std::llround(rate);
  // A rate that rounds to zero or less, or to more than 1000, returns -1 before any division by
  // fps.
  if (fps <= 0 || fps > 1000) return -1;
  const int64_t hours = std::llabs(h);
  int64_t count;
  if (s1 == s2 && s2 == s3) {
    count = ((hours * 60 + m) * 60 + s) * fps + f;
  } else {
    // Drop-frame: d labels dropped at the start of every minute but each tenth.
    const int64_t d = 2 * std::max<int64_t>(1, std::llround(fps / 30.0));
    int64_t total = (hours * 60 + m) * (fps * 60) + int64_t{s} * fps + f;
    int64_t q = total / (fps * 600), r = total % (fps * 600);
    int64_t correction = -9 * d * q;
    if (r > 1) {
      int64_t minutes = r / (fps * 60), r2 = r % (fps * 60);
      if (minutes > 0) {
        correction -= d * minutes;
        // Example at 30 fps, "00:01:00;00": r2 = 0 < 2, so the correction is -2 + 1 = -1 and the
        // count is 1799.
        if (r2 < d) correction += d - 1 - r2;  // a dropped label: the frame before it
      }
    }
    count = total + correction;
  }
  // Only the text's leading '-' sets the sign, so any nonzero count behind it ends below zero and
  // returns -1; "-00:00:00:00" still returns 0.
  if (negative) count = -count;
  if (count < 0 || count > INT32_MAX) return -1;
  return static_cast<int32_t>(count);
}

// Converts with the member `rate`, so the rate must be set before this call; unusable text empties
// the timecode and zeroes its count instead of keeping an older value.
void ShotTiming::SetTimecode(const char* text) {
  int32_t frames = TimecodeToFrames(text, rate);
  if (frames < 0) {
    timecode.Clear();
    timecodeFrames = 0;
  } else {
    timecode.AssignText(text);
    timecodeFrames = frames;
  }
}

// Starts from a default summary so nothing from an earlier Collect survives; `numbered` is true
// only when the runtime can name a file for frame 0, and that name is heap memory freed here.
void ShotTiming::Collect(SceneStore& scene, ShotRuntimeTable& runtimes, int32_t shot) {
  *this = ShotTiming();
  ShotRuntime* runtime = runtimes.Find(shot);
  if (char* name = runtime ? runtime->FrameFileName(0) : nullptr) {
    numbered = true;
    std::free(name);
  }
  firstNumber = FrameNumberBase(scene, runtimes, shot);
  scene.Get(DT_INT, &start, 4, SHOT, shot, SHOT_START);
  scene.Get(DT_INT, &end, 4, SHOT, shot, SHOT_END);
  // The rate is read before the timecode below because SetTimecode converts with it; without a
  // runtime, frameCount stays 0 and no timecode is set.
  scene.Get(DT_DBL, &rate, 8, SHOT, shot, SHOT_RATE);
  frameCount = runtime ? runtime->FrameCount() : 0;
  // Frame 0 is fetched only for its "timecode" metadata and is released right after.
  if (ImgBuffer* frame = runtime ? runtime->FetchFrame(0, 0) : nullptr) {
    SetTimecode(frame->MetaValue("timecode"));
    frame->Release();
  }
}

namespace {

// The format attribute lets the compiler check each call's arguments against its format string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  StringBuf text;
  va_list args;
  va_start(args, format);
  text.FormatV(format, args);
  va_end(args);
  return text.Text();
}

// The pieces of a proposal whose footages line up on their first frame.
void SameStart(const ShotTiming& o, const ShotTiming& n, const char* word, ShotTimingProposal* p) {
  // Reached only with equal start positions and unequal counts, so j is never 0. Example: old 100
  // frames ending at 99, new 120: the end becomes 119 with result 2; an old end of 50 stays 50 and
  // the result stays 1.
  const int32_t j = n.frameCount - o.frameCount;
  if (j > 0) {
    if (o.end == o.frameCount - 1) {
      p->end = n.frameCount - 1, p->result = 2;
      p->text += Printf("The %s line up on the first frame; the shot is extended at the end by %d frames. We'll extend the shot range to include the new frames. ", word, j);
    } else {
      p->end = o.end;
      p->text += Printf("The %s line up on the first frame; the shot is extended at the end by %d frames; but the End Frame was not at the end of the shot. We'll leave the End Frame setting for you to adjust. ", word, j);
    }
  } else if (o.end == o.frameCount - 1 || o.end >= n.frameCount) {
    // A shorter footage also cuts the end when the old end was the old last frame or lies at or
    // past the new frame count.
    p->end = n.frameCount - 1, p->result = 2;
    p->text += Printf("The %s line up on the first frame; the shot is shortened by %d frames. We'll reduce the shot range to eliminate those frames. ", word, -j);
  } else {
    p->end = o.end;
    p->text += Printf("The %s line up on the first frame; the shot is shortened by %d frames; but the End Frame was not at the end of the shot. We'll leave the End Frame setting for you to adjust. ", word, -j);
  }
  // The start is kept unless it lies after the chosen end, in which case it goes back to frame 0.
  p->start = o.start;
  if (o.start > p->end) {
    p->start = 0;
    p->text += "Also, the old start frame is past the end of the new shot, so we'll set it back to the beginning of the shot. ";
  }
}

void Shifted(const ShotTiming& o, const ShotTiming& n, const char* word, int32_t w,
             ShotTimingProposal* p) {
  // w is the old first position minus the new one, so a positive w means the new footage begins w
  // frames earlier. Example: old numbers 100..199, new 90..209: w = 10 added at the beginning, j =
  // 20, so 10 added at the end.
  const int32_t j = n.frameCount - o.frameCount;
  const char* head = w >= 0 ? "added" : "removed";
  const char* tail = j - w >= 0 ? "added" : "removed";
  // A shot that used every old frame is widened to every new frame with result 2; otherwise the
  // result stays 1 and the end and start are judged separately.
  if (o.start == 0 && o.end == o.frameCount - 1) {
    p->text += Printf("Based on the %s, the new shot has %d frames %s at the beginning, and %d frames %s at the end. Since the shot previously included all frames, we'll time-shift the animation %d frames to match, and adjust the frame range to include all frames of the new shot. ",
                      word, std::abs(w), head, std::abs(j - w), tail, w);
    p->start = 0, p->end = n.frameCount - 1, p->result = 2;
    return;
  }
  p->text += Printf("Based on the %s, the new shot has %d frames %s at the beginning, and %d frames %s at the end. We'll time-shift it %d frames to match. ",
                    word, std::abs(w), head, std::abs(j - w), tail, w);
  const char* at_end = "We'll put the End Frame at the end of the shot. ";
  const char* inside = "we'll leave it as-is for you to adjust as needed. ";
  // The shifted old end is kept only when it was not the old last frame and lands inside the new
  // footage before its last frame; otherwise the end goes to the new last frame.
  int32_t x = o.end + w;
  if (o.end != o.frameCount - 1 && x >= 0 && x < n.frameCount - 1) {
    p->end = x;
    p->text += std::string("The old End Frame falls inside the old and new shots; ") + inside;
  } else {
    p->end = n.frameCount - 1;
    p->text += at_end;
  }
  // A start of 0 stays 0; any other start is shifted and kept only when it lands after 0 and
  // before the end chosen above, so this step must follow the end's choice.
  int32_t y = o.start + w;
  if (o.start == 0) {
    p->start = 0;
    p->text += "We'll keep the Start Frame at the beginning of the shot. ";
  } else if (y > 0 && y < p->end) {
    p->start = y;
    p->text += std::string("The old Start Frame falls inside the old and new shots; ") + inside;
  } else {
    p->start = 0;
    p->text += "We'll put the Start Frame at the beginning of the shot. ";
  }
}

}  // namespace

// u picks timecodes over frame numbers. Without timecodes on both sides, or without both footages
// numbered and matching turned on, the default proposal is returned: result 0, no ask, no text.
ShotTimingProposal ProposeShotTiming(const ShotTiming& o, const ShotTiming& n,
                                     bool match_frame_numbers, bool u) {
  ShotTimingProposal p;
  int32_t a, b;
  const char* word;
  if (u) {
    if (o.timecode.Empty() || n.timecode.Empty()) return p;
    a = o.timecodeFrames, b = n.timecodeFrames, word = "time codes";
  } else {
    if (!match_frame_numbers || !o.numbered || !n.numbered) return p;
    a = o.firstNumber, b = n.firstNumber, word = "frame numbers";
  }
  // The spans [a, a + old count) and [b, b + new count) must share a frame: old 100..199 and new
  // 200..299 do not, which gives a warning with result 0.
  if (!(b < a + o.frameCount && b + n.frameCount > a)) {
    p.warn = true;
    p.text = u ? Printf("The timecodes (old: %s for %df, new: %s for %df) indicate that these shots don't overlap. The timecodes may be wrong or unhelpful. You should examine the situation and adjust the Time-Shift Animation, Start Frame, and/or End Frame values on the Shot Settings panel, which that will appear next.",
                        o.timecode.Text(), o.frameCount, n.timecode.Text(), n.frameCount)
               : Printf("The frame numbers (old: %d...%d, new: %d...%d) indicate that these shots don't overlap. You should examine the situation and adjust the Time-Shift Animation, Start Frame, and/or End Frame values on the Shot Settings panel, which that will appear next.",
                        a, a + o.frameCount - 1, b, b + n.frameCount - 1);
    return p;
  }
  const int32_t w = a - b;
  p.shift = w;
  p.result = 1;
  // Equal positions and counts need no change: result 2 with ask false, so ApplyShotTiming returns
  // 2 without touching the scene.
  if (w == 0 && n.frameCount == o.frameCount) {
    p.result = 2;
    return p;
  }
  if (w == 0) SameStart(o, n, word, &p);
  else Shifted(o, n, word, w, &p);
  p.text += "\r\n \r\nTo do it differently, click Cancel then adjust the Time Shift Animation and Start/End frame controls on the upcoming Shot Settings panel.";
  p.ask = true;
  return p;
}

namespace {

// One process-wide hook; until SetTimeShiftShotHook installs one it is null, and TimeShiftShot
// then does nothing.
TimeShiftShotFn g_time_shift = nullptr;

// Start and end are written only when they differ from the stored values, so unchanged attributes
// are not set again.
void SetRange(SceneStore& scene, int32_t shot, int32_t start, int32_t end) {
  int32_t old_start = 0, old_end = 0;
  scene.Get(DT_INT, &old_start, 4, SHOT, shot, SHOT_START);
  scene.Get(DT_INT, &old_end, 4, SHOT, shot, SHOT_END);
  if (old_start != start) scene.Set(DT_INT, &start, 4, SHOT, shot, SHOT_START);
  if (old_end != end) scene.Set(DT_INT, &end, 4, SHOT, shot, SHOT_END);
}

}  // namespace

void SetTimeShiftShotHook(TimeShiftShotFn hook) { g_time_shift = hook; }

void TimeShiftShot(SceneStore& scene, int32_t shot, int32_t frames) {
  if (g_time_shift) g_time_shift(scene, shot, frames);
}

int32_t ApplyShotTiming(SceneStore& scene, int32_t shot, const ShotTimingProposal& p,
                        const ShotTiming& o, bool u, int32_t* current_frame,
                        int32_t* proposed_shift) {
  // A warning returns 0 and changes nothing; a proposal with nothing to ask returns its result (0
  // or 2) and also leaves the scene untouched.
  if (p.warn) {
    Ui().ShowMessage(p.text.c_str(), "Moltrave", kMbOk | kMbIconWarning);
    return 0;
  }
  if (!p.ask) return p.result;
  // The shift and range are written before the question, so the user sees them applied; the undo
  // hold lets Cancel take them back.
  scene.UndoBegin();
  if (p.shift != 0) TimeShiftShot(scene, shot, p.shift);
  SetRange(scene, shot, p.start, p.end);
  // The shown frame follows the shift: the old start and old end map to the new start and end, and
  // other frames are clamped into the new range. Example: frame 10 with shift 5 and range 0..119
  // becomes 15.
  const int32_t c = *current_frame, k = c + p.shift;
  *current_frame = k == o.start ? p.start : k == o.end ? p.end : k < p.start ? p.start : std::min(k, p.end);
  const char* title = u ? "Change Shot Images : Match Timecode" : "Change Shot Images : Match Frame Numbers";
  if (Ui().ShowMessage(p.text.c_str(), title, kMbOkCancel | kMbIconQuestion) == kIdOk) {
    scene.UndoAccept("Timing adjustments");
    return p.result;
  }
  *proposed_shift = p.shift;
  // The proposed shift is reported even on Cancel, and the shown frame returns to its value from
  // before the preview.
  scene.UndoCancel();
  *current_frame = c;
  return 0;
}

}  // namespace molt
