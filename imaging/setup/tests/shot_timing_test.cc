// Timecodes as frame counts, and the timing proposals for replaced footage.
#include <gtest/gtest.h>

#include "foundation/ui_services.h"
#include "imaging/setup/shot_timing.h"
#include "scene/datum_types.h"

namespace molt {
namespace {

// The drop-frame rows follow the usual rule: at 29.97 the labels ;00 and ;01 are skipped each
// minute except every tenth, so ten minutes is 18000 - 9 x 2 = 17982. At 59.94 four labels are
// skipped, giving 36000 - 9 x 4 = 35964. A skipped label such as 00:01:00;00 maps to the frame
// before, 1799. A ';' at a rate of 60 counts as drop-frame too.
TEST(TimecodeTest, ConvertsAtCommonRates) {
  struct Case {
    const char* text;
    double rate;
    int32_t frames;
  } cases[] = {
      {"01:00:00:00", 24, 86400},     {"01:00:00:00", 25, 90000},
      {"00:00:01:05", 23.976, 29},    {"00:01:00;02", 29.97, 1800},
      {"00:10:00;00", 29.97, 17982},  {"00:01:00;00", 29.97, 1799},
      {"00:01:00;01", 29.97, 1799},   {"01:00:00;00", 29.97, 107892},
      {"00:01:00;04", 59.94, 3600},   {"00:01:00;00", 59.94, 3599},
      {"00:10:00;00", 59.94, 35964},  {"00:10:00;00", 60, 35964},
      {"00:00:59:59", 59.94, 3599},
      // Negative or unusable timecodes count as none; -1 s stays -1 s, not a wrap.
      {"-00:00:01:00", 24, -1},       {"-01:00:00:00", 24, -1},
      {"01:00:00", 24, -1},           {"garbage", 24, -1},
      {"", 24, -1},
  };
  // The timecode text and rate are printed with any failing case, so the row can be found.
  for (const Case& c : cases) EXPECT_EQ(TimecodeToFrames(c.text, c.rate), c.frames) << c.text << " @ " << c.rate;
}

// Builds a numbered footage description: files first ... first + count - 1, with the shot using
// frames start to end.
ShotTiming Timing(int32_t first, int32_t count, int32_t start, int32_t end) {
  ShotTiming t;
  t.numbered = true;
  t.firstNumber = first;
  t.frameCount = count;
  t.start = start;
  t.end = end;
  return t;
}

TEST(ShotTimingTest, ProposalsForReplacedFootage) {
  // The same frames: nothing to do, nothing asked.
  ShotTimingProposal same = ProposeShotTiming(Timing(1001, 100, 0, 99), Timing(1001, 100, 0, 0), true, false);
  EXPECT_EQ(same.result, 2);
  EXPECT_FALSE(same.ask);
  // Ten frames earlier, same end, shot used every frame.
  ShotTimingProposal earlier = ProposeShotTiming(Timing(1001, 100, 0, 99), Timing(991, 110, 0, 0), true, false);
  EXPECT_EQ(earlier.result, 2);
  EXPECT_EQ(earlier.shift, 10);
  EXPECT_EQ(earlier.start, 0);
  EXPECT_EQ(earlier.end, 109);
  EXPECT_NE(earlier.text.find("10 frames added at the beginning, and 0 frames added at the end"), std::string::npos);
  // Shortened at the end with the end frame inside the new footage: kept, count positive.
  ShotTimingProposal shorter = ProposeShotTiming(Timing(1, 100, 5, 50), Timing(1, 80, 0, 0), true, false);
  EXPECT_EQ(shorter.end, 50);
  EXPECT_EQ(shorter.result, 1);
  EXPECT_NE(shorter.text.find("shortened by 20 frames; but"), std::string::npos);
  // Not applicable without the frame-number setting; disjoint footage warns.
  EXPECT_EQ(ProposeShotTiming(Timing(1, 10, 0, 9), Timing(5, 10, 0, 9), false, false).result, 0);
  // Files 1..10 and 500..509 share no number, so the proposal warns and quotes both ranges.
  ShotTimingProposal apart = ProposeShotTiming(Timing(1, 10, 0, 9), Timing(500, 10, 0, 9), true, false);
  EXPECT_TRUE(apart.warn);
  EXPECT_NE(apart.text.find("old: 1...10, new: 500...509"), std::string::npos);
}

TEST(ShotTimingTest, TimecodesMatchOnlyWhenBothFootagesHaveOne) {
  ShotTiming o = Timing(0, 100, 0, 99), n = Timing(0, 100, 0, 99);
  o.SetTimecode("01:00:00:00");
  // Only the old footage has a timecode, so the third argument false leaves nothing to match.
  EXPECT_EQ(ProposeShotTiming(o, n, false, true).result, 0);
  // The new footage starts 10 frames earlier: 24 - 10 = 14 frames into the previous second.
  n.SetTimecode("00:59:59:14");  // 10 frames earlier at 24 fps
  ShotTimingProposal p = ProposeShotTiming(o, n, false, true);
  EXPECT_EQ(p.shift, 10);
  EXPECT_NE(p.text.find("Based on the time codes"), std::string::npos);
}

TEST(ShotTimingTest, CancelledProposalLeavesTheShotAndKeepsTheShift) {
  HeadlessUi ui;
  ScopedUi scope(&ui);
  SceneStore scene;
  scene.SuppressUndo();
  // Sixteen node tables are made before the SHOT row, so that row 0 is addressed as table 1 below.
  for (int kind = 0; kind < 16; ++kind) scene.NewNodeTab(kind);
  scene.NewNodeTab(SHOT, 0);
  int32_t start = 0, end = 99;
  // Start and end are attributes 2 and 3 of that row; ApplyShotTiming later rewrites attribute 3.
  scene.Set(DT_INT, &start, 4, 1, 0, 2);
  scene.Set(DT_INT, &end, 4, 1, 0, 3);
  scene.EndUndoSuppress();
  ShotTiming o = Timing(1001, 100, 0, 99);
  ShotTimingProposal p = ProposeShotTiming(o, Timing(991, 110, 0, 0), true, false);
  // A scripted Cancel answers the dialog: the shot and frame stay as they were, but the proposal's
  // shift is still reported.
  ui.ScriptId(kIdCancel);
  int32_t frame = 40, shift = 0;
  EXPECT_EQ(ApplyShotTiming(scene, 0, p, o, false, &frame, &shift), 0);
  EXPECT_EQ(shift, 10);
  EXPECT_EQ(frame, 40);
  scene.Get(DT_INT, &end, 4, 1, 0, 3);
  EXPECT_EQ(end, 99);
  // With Ok the same proposal is applied: end 99 + 10 = 109 and the current frame 40 + 10 = 50.
  ui.ScriptId(kIdOk);
  EXPECT_EQ(ApplyShotTiming(scene, 0, p, o, false, &frame, &shift), 2);
  scene.Get(DT_INT, &end, 4, 1, 0, 3);
  EXPECT_EQ(end, 109);
  EXPECT_EQ(frame, 50);
  auto log = ui.TakeLog();
  // The log holds one entry for each of the two ApplyShotTiming calls.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].caption, "Change Shot Images : Match Frame Numbers");
}

}  // namespace
}  // namespace molt
