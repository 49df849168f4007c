// A fresh preference setting for each test: a temporary user folder, headless user-interface
// services that record what was asked, a 1920-pixel screen and 16 GiB of memory. Whatever the
// test built is destroyed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/check.h"
#include "foundation/ui_services.h"
#include "scene/pref_file.h"
#include "scene/pref_machine.h"
#include "scene/pref_store.h"
#include "scene/store_text.h"
#include "scene/tree_file.h"

namespace molt {

// Gives each test a clean global preference state: the constructor sets the globals before the
// test body runs, and the destructor resets them and deletes the temporary folder.
class PrefTest : public ::testing::Test {
 protected:
  static constexpr int64_t kSixteenGiB = int64_t{16} << 30;

  // ui_ is declared before scope_, so it is constructed first and destroyed last, which scope_,
  // holding its address, needs.
  PrefTest() : scope_(&ui_) {
    // mkdtemp rewrites the XXXXXX in this writable array in place, so the pattern cannot be a
    // string literal.
    char pattern[] = "/tmp/molt_prefs_XXXXXX";
    folder_ = mkdtemp(pattern);
    SetUserFolder(folder_.c_str());
    SetTreeFileRetryDelayForTest(0);
    SetPrimaryScreenWidth(1920);
    SetPhysicalMemoryOverride(kSixteenGiB);
  }
  ~PrefTest() override {
    // The store is destroyed before the folder it may write into is removed.
    DestroyPrefStore();
    ResetPreferencesFileStateForTest();
    SetUserFolder("");
    SetPhysicalMemoryOverride(0);
    ResetAssertionsSilencedForTest();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string File(const char* name) const { return folder_ + "/" + name; }
  std::string PrefsFile() const { return File(kPrefsFileName); }

  // What the user was asked since the last call, by kind ("message", "assert", ...).
  std::vector<HeadlessUi::Asked> Asked(const char* kind) {
    // Drains the UI log into log_ and keeps entries of other kinds for later calls, so each entry
    // is returned exactly once.
    for (auto& asked : ui_.TakeLog()) log_.push_back(asked);
    std::vector<HeadlessUi::Asked> out, rest;
    for (auto& asked : log_) (asked.kind == kind ? out : rest).push_back(asked);
    log_ = rest;
    return out;
  }

  static int32_t Int(const SceneStore& s, int a0, int a1 = -1) {
    // If Get writes nothing, the read shows as -999.
    int32_t v = -999;
    s.Get(DT_INT, &v, 4, a0, a1);
    return v;
  }
  static double Dbl(const SceneStore& s, int a0) {
    double v = -999;
    s.Get(DT_DBL, &v, 8, a0);
    return v;
  }
  static std::string Text(const SceneStore& s, int a0, int a1 = -1) {
    StringBuf text;
    GetStoreText(s, &text, a0, a1);
    return text.Text();
  }
  static void PutInt(SceneStore& s, int32_t v, int a0, int a1 = -1) {
    // Each write is bracketed by SuppressUndo and EndUndoSuppress, so test setup adds no undo
    // records; the two calls must stay paired.
    s.SuppressUndo();
    s.Set(DT_INT, &v, 4, a0, a1);
    s.EndUndoSuppress();
  }
  static void PutDbl(SceneStore& s, double v, int a0) {
    s.SuppressUndo();
    s.Set(DT_DBL, &v, 8, a0);
    s.EndUndoSuppress();
  }
  static void PutText(SceneStore& s, const char* text, int a0, int a1 = -1) {
    s.SuppressUndo();
    SetStoreText(s, text, a0, a1);
    s.EndUndoSuppress();
  }

  HeadlessUi ui_;
  ScopedUi scope_;
  std::string folder_;
  std::vector<HeadlessUi::Asked> log_;
};

}  // namespace molt
