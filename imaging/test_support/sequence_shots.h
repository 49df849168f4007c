// A scene with shots over numbered sequences of a test footage format: files "img.NNNN.tst"
// in a temporary folder, read by CountingReader through the reader factory. For the tests of
// shot runtimes and read-ahead.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "imaging/readers/reader_cache.h"
#include "imaging/shot_runtime.h"
#include "imaging/test_support/cache_budget.h"
#include "imaging/test_support/counting_reader.h"
#include "imaging/test_support/scoped_prefs.h"
#include "imaging/test_support/temp_folder.h"
#include "scene/datum_types.h"
#include "scene/shot_attr_numbers.h"
#include "scene/store_text.h"
#include "scene/store_values.h"

namespace molt {

class SequenceShotsTest : public ::testing::Test {
 protected:
  SequenceShotsTest() {
    previous_factory_ = SetReaderFactory(&OpenTestReader);
    scene_.SuppressUndo();
    for (int kind = 0; kind < 16; ++kind) scene_.NewNodeTab(kind);
  }
  ~SequenceShotsTest() override {
    table_.Clear();
    FlushIdleReaders();
    SetReaderFactory(previous_factory_);
    scene_.EndUndoSuppress();
  }

  // The reader every ".tst" footage opens with.
  static CountingReaderSpec& Spec() {
    static CountingReaderSpec spec;
    return spec;
  }

  // Writes the files of a sequence of `frames` images and returns the first one's path.
  std::string MakeSequence(const std::string& stem, int32_t frames) {
    Spec().frames = frames;
    for (int32_t n = 1; n <= frames; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "%s.%04d.tst", stem.c_str(), n);
      folder_.Write(name, "x");
    }
    return folder_.File(stem + ".0001.tst");
  }

  // Appends a shot row on the footage (empty: none) with the frame range start .. end.
  int32_t AddShot(UniqueId uid, const std::string& footage, int32_t start, int32_t end,
                  int32_t interlace = 0) {
    const int32_t s = RowCount(scene_, SHOT);
    scene_.NewNodeTab(SHOT, s);
    SetStoreId(scene_, uid, SHOT, s, kShotUidAttr);
    SetStoreText(scene_, footage.c_str(), SHOT, s, SHOT_NAME);
    SetStoreInt(scene_, start, SHOT, s, SHOT_START);
    SetStoreInt(scene_, end, SHOT, s, SHOT_END);
    SetStoreInt(scene_, interlace, SHOT, s, SHOT_INTLC);
    SetStoreInt(scene_, 1, SHOT, s, SHOT_16BITSRC);
    SetStoreDouble(scene_, 1.7778, SHOT, s, SHOT_ASPECT);
    SetStoreDouble(scene_, 24, SHOT, s, SHOT_RATE);
    SetStoreInt(scene_, end - start + 1, SHOT, s, SHOT_FRAMECNT);
    return s;
  }

  CountingReader* ReaderOf(int32_t shot) {
    return dynamic_cast<CountingReader*>(table_.At(shot)->reader());
  }

  static uint16_t Sample(ImgBuffer* image) {
    uint16_t px[4];
    image->GetRowRGBA64(0, 0, 1, px);
    return px[0];
  }

  ScopedPrefs prefs_;
  ScopedCacheBudget budget_{int64_t{1} << 30};
  TempFolder folder_;
  SceneStore scene_;
  ShotRuntimeTable table_;

 private:
  static Reader* OpenTestReader(StringBuf& name) {
    const char* text = name.Text();
    const size_t n = std::strlen(text);
    if (n < 4 || std::strcmp(text + n - 4, ".tst") != 0) return nullptr;
    return new CountingReader(Spec());
  }

  ReaderFactory previous_factory_;
};

}  // namespace molt
