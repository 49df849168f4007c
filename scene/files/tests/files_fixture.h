// A scene document for the tests of scene files: the document fixture (factory preferences in
// a temporary user folder, headless user-interface services) with a new scene, and helpers to
// read back what was asked.
#pragma once

#include <string>
#include <vector>

#include "scene/document/tests/document_fixture.h"

namespace molt {

class FilesTest : public DocumentTest {
 protected:
  FilesTest() { doc_->NewScene(); }

  // The texts of the message boxes shown since the last call.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& asked : ui_.TakeLog())
      if (asked.kind == "message") out.push_back(asked.text);
    return out;
  }
  std::string InFolder(const std::string& name) const { return folder_ + "/" + name; }
};

}  // namespace molt
