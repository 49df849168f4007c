// Captures the consistency checks reported during a test: each as "expression|source", the
// failed expression and the source name it was reported under.
#pragma once

#include <string>
#include <vector>

#include "foundation/check.h"
#include "foundation/ui_services.h"

namespace molt {

class CheckCapture {
 public:
  CheckCapture() : scope_(&ui_) {}
  ~CheckCapture() { ResetAssertionsSilencedForTest(); }

  // The checks reported since the last call.
  std::vector<std::string> Take() {
    static const std::string kHead = "Sorry, imminent crash detected:\r";
    std::vector<std::string> out;
    for (const auto& asked : ui_.TakeLog()) {
      if (asked.kind != "assert") continue;
      std::string text = asked.text.substr(asked.text.find(kHead) == 0 ? kHead.size() : 0);
      const size_t file = text.find("\rFile ");
      const size_t line = text.find(" Line ", file);
      if (file == std::string::npos || line == std::string::npos) {
        out.push_back(text);
        continue;
      }
      out.push_back(text.substr(0, file) + "|" + text.substr(file + 6, line - file - 6));
    }
    return out;
  }

 private:
  HeadlessUi ui_;
  ScopedUi scope_;
};

}  // namespace molt
