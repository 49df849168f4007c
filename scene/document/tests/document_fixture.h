// A scene document for the tests of the document, its objects, handles and projections: the
// preference store of factory defaults in a temporary user folder, headless user-interface
// services that record what was asked, and a headless document that tests fill with NewScene.
// Checks reported while it runs are captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/check.h"
#include "foundation/ui_services.h"
#include "panels/view_layouts.h"
#include "scene/document/scene_document.h"
#include "scene/pref_builder.h"
#include "scene/pref_machine.h"
#include "scene/pref_store.h"
#include "scene/store_text.h"
#include "scene/store_values.h"
#include "shell/vu_cache.h"

namespace molt {

class DocumentTest : public ::testing::Test {
 protected:
  DocumentTest() : scope_(&ui_) {
    char pattern[] = "/tmp/molt_document_XXXXXX";
    folder_ = mkdtemp(pattern);
    SetUserFolder(folder_.c_str());
    SetPrimaryScreenWidth(1920);
    BuildPreferenceDefaults();
    ProgramLayouts().clear();
    ProgramVuCaches().Clear();
    doc_ = std::make_unique<SceneDocument>(1);
  }
  ~DocumentTest() override {
    doc_.reset();
    DestroyPrefStore();
    ProgramLayouts().clear();
    ProgramVuCaches().Clear();
    SetUserFolder("");
    ResetAssertionsSilencedForTest();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The failed checks reported since the last call, each as its expression text.
  std::vector<std::string> Checks() {
    std::vector<std::string> out;
    for (const auto& asked : ui_.TakeLog()) {
      if (asked.kind != "assert") continue;
      const std::string head = "Sorry, imminent crash detected:\r";
      std::string text = asked.text.substr(asked.text.find(head) == 0 ? head.size() : 0);
      const size_t file = text.find("\rFile ");
      const size_t line = text.find(" Line ", file);
      if (file != std::string::npos && line != std::string::npos)
        text = text.substr(0, file) + "|" + text.substr(file + 6, line - file - 6);
      out.push_back(text);
    }
    return out;
  }

  // A user operation: an undo hold around `change`, accepted under `name`.
  template <typename F>
  void Operation(const char* name, F change) {
    doc_->UndoBegin();
    change();
    doc_->UndoAccept(name);
  }

  std::string Text(int a0, int a1 = -1, int a2 = -1, int a3 = -1) {
    StringBuf text;
    GetStoreText(*doc_, &text, a0, a1, a2, a3);
    return text.Text();
  }

  HeadlessUi ui_;
  ScopedUi scope_;
  std::string folder_;
  std::unique_ptr<SceneDocument> doc_;
};

}  // namespace molt
