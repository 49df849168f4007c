// Save Sequence: settings kept with the shot, the checks of Start, numbered files written
// through a writer, and failures reported.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "foundation/error_log.h"
#include "foundation/thread_pool.h"
#include "scene/pref_builder.h"
#include "imaging/test_support/sequence_shots.h"
#include "mediaio/factory/media_factories.h"
#include "mediaio/output/movie_output.h"
#include "mediaio/savesequence/save_sequence.h"

namespace molt {
namespace {

// Records the files it is asked to write; fails the frames named in `fail`.
class TestWriter : public BaseMovieOutput {
 public:
  // Every spec is reported as writable and able to take alpha, so a run's outcome depends only on
  // Open, WriteFrame and Close. By this writer's convention, 1 means success and 0 means failure.
  int32_t CanWrite(const OutputSpec&) override { return 1; }
  int32_t CanWriteAlpha(const OutputSpec&) override { return 1; }
  int32_t Open(const OutputSpec&) override { return open_ok; }
  int32_t WriteRGBA32(const uint8_t*) override { return 0; }
  // Reads the first pixel of row 0 so that each written frame can be told apart by its source
  // frame. The name is recorded even for frames listed in `fail`, which then return 0. The lock is
  // held because the parallel test calls this from a thread pool of four.
  int32_t WriteFrame(const char* name, const ImgBuffer* image) override {
    std::lock_guard<std::mutex> hold(lock);
    uint16_t px[4] = {};
    image->GetRowRGBA64(0, 0, 1, px);
    written.insert(name);
    first_samples.push_back(px[0]);
    return fail.count(name) ? 0 : 1;
  }
  int32_t Close() override { return close_ok; }
  int32_t IsMovie() override { return movie; }
  const char* Extension() override { return "png"; }

  // Setting open_ok or close_ok to 0 makes Open or Close fail. Setting movie to 1 makes IsMovie
  // report a movie, which the tests tie to openAfter.
  int32_t open_ok = 1, close_ok = 1, movie = 0;
  std::set<std::string> fail;
  std::mutex lock;
  std::set<std::string> written;
  std::vector<uint16_t> first_samples;
};

class SaveSequenceTest : public SequenceShotsTest {
 protected:
  // The shot yields four frames, whose first samples the first test expects to be
  // CountingReader::Value(2) to Value(5). The output path is set after loading so it points into
  // the temporary folder, and its number 0099 becomes the first written frame's number.
  SaveSequenceTest() {
    BuildPreferenceDefaults();
    shot_ = AddShot(11, MakeSequence("img", 8), 2, 5);
    table_.Rebuild(scene_);
    LoadSaveSeqSettings(scene_, table_, shot_, &s_);
    s_.spec.path = StringBuf(folder_.File("out0099.png").c_str());
  }
  int32_t shot_;
  SaveSeqSettings s_;
  SaveSeqProgress progress_;
};

TEST_F(SaveSequenceTest, WritesANumberedSequenceOfTheShotRange) {
  TestWriter writer;
  SaveSeqResult r = SaveSequenceRunWith(scene_, table_, s_, progress_, &writer);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.written, 4);
  EXPECT_EQ(writer.written, (std::set<std::string>{folder_.File("out0099.png"), folder_.File("out0100.png"),
                                                   folder_.File("out0101.png"), folder_.File("out0102.png")}));
  // The samples are compared as sets, so only which values arrived matters, not the order they
  // were written in.
  std::set<uint16_t> samples(writer.first_samples.begin(), writer.first_samples.end());
  EXPECT_EQ(samples, (std::set<uint16_t>{CountingReader::Value(2), CountingReader::Value(3),
                                         CountingReader::Value(4), CountingReader::Value(5)}));
  // A plain sequence (movie is 0) is not opened afterwards.
  EXPECT_FALSE(r.openAfter);
}

TEST_F(SaveSequenceTest, FailuresAreReportedNotSkipped) {
  {
    TestWriter writer;
    // The second frame fails: it is counted in failed and makes ok false rather than being
    // dropped.
    writer.fail = {folder_.File("out0100.png")};
    SaveSeqResult r = SaveSequenceRunWith(scene_, table_, s_, progress_, &writer);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failed, 1);
  }
  {
    TestWriter writer;
    // When Open fails, no frame reaches WriteFrame.
    writer.open_ok = 0;
    EXPECT_FALSE(SaveSequenceRunWith(scene_, table_, s_, progress_, &writer).ok);
    EXPECT_TRUE(writer.written.empty());
  }
  {
    TestWriter writer;
    writer.close_ok = 0;
    writer.movie = 1;
    SaveSeqResult r = SaveSequenceRunWith(scene_, table_, s_, progress_, &writer);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.openAfter);  // a movie that did not close is not opened
  }
  {
    TestWriter writer;
    writer.movie = 1;
    SaveSeqResult r = SaveSequenceRunWith(scene_, table_, s_, progress_, &writer);
    EXPECT_TRUE(r.ok && r.openAfter);
  }
  {
    TestWriter writer;
    // Cancel is set only in the last block because progress_ is shared by every block of this
    // test; set earlier, it would also stop the runs that follow.
    progress_.cancel.store(1);
    SaveSeqResult r = SaveSequenceRunWith(scene_, table_, s_, progress_, &writer);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(writer.written.empty());
  }
}

TEST_F(SaveSequenceTest, ParallelRunReportsEveryFailedFrame) {
  ThreadPool pool(4, 4);
  // The previous pool is put back right after the run, because this pool is a local that ends with
  // the test.
  ThreadPool* previous = SetThreadPool(&pool);
  TestWriter writer;
  // Frames 0099 and 0101 fail. Both are counted, and writer.written still holds all four names
  // because TestWriter records a name before returning failure.
  writer.fail = {folder_.File("out0099.png"), folder_.File("out0101.png")};
  SaveSeqResult r = SaveSequenceRunWith(scene_, table_, s_, progress_, &writer);
  SetThreadPool(previous);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failed, 2);
  EXPECT_EQ(r.written, 2);  // the other frames are still written, one chunk each
  EXPECT_EQ(writer.written.size(), 4u);
}

TEST_F(SaveSequenceTest, SettingsRoundTripAndStartChecks) {
  s_.spec.wantAlpha = 1;
  s_.prepsetName = StringBuf("warm");
  // Undo suppression is lifted for the store and restored before the checks below.
  scene_.EndUndoSuppress();
  StoreSaveSeqSettings(scene_, s_);
  SaveSeqSettings back;
  LoadSaveSeqSettings(scene_, table_, shot_, &back);
  EXPECT_EQ(back.spec.path, s_.spec.path);
  EXPECT_EQ(back.spec.wantAlpha, 1);
  EXPECT_EQ(back.prepsetName, "warm");
  scene_.SuppressUndo();
  s_.spec.path = StringBuf("clip.0001");
  // A suffix made of digits is not taken as an extension, as the OutputExtension cases below show,
  // so this path is refused.
  EXPECT_EQ(CheckSaveSequence(&s_), "Bad filename or extension");
  s_.spec.path = StringBuf("out.png");
  s_.spec.wantColour = s_.spec.wantAlpha = 0;
  s_.wantMeshes = 0;
  // With colour, alpha and meshes all off there is nothing to write. Turning colour back on is
  // enough to get an empty message, meaning no complaint.
  EXPECT_EQ(CheckSaveSequence(&s_), "Nothing selected for output!");
  s_.spec.wantColour = 1;
  EXPECT_EQ(CheckSaveSequence(&s_), "");
  // A dot inside a folder name gives no extension, a suffix such as 0001 gives none either, and
  // tif is returned as it stands.
  EXPECT_EQ(OutputExtension("a/b.c/shot"), "");
  EXPECT_EQ(OutputExtension("shot.0001"), "");
  EXPECT_EQ(OutputExtension("x.tif"), "tif");
}

}  // namespace
}  // namespace molt
