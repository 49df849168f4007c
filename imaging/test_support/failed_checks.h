// Collects the consistency checks that fail during a test, as their failed expressions, with a
// headless user interface that answers "Continue". Shared by the imaging tests.
#pragma once

#include <string>
#include <vector>

#include "foundation/ui_services.h"

namespace molt {

class FailedChecks {
 public:
  FailedChecks() : scope_(&ui_) {}

  // The expressions reported since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> texts;
    for (const auto& asked : ui_.TakeLog()) {
      if (asked.kind != "assert") continue;
      std::string text = asked.text.substr(asked.text.find('\r') + 1);
      texts.push_back(text.substr(0, text.find('\r')));
    }
    return texts;
  }

 private:
  HeadlessUi ui_;
  ScopedUi scope_;
};

}  // namespace molt
