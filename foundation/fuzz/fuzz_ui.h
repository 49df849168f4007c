// User-interface services for fuzz targets: questions get their default answer and nothing is
// recorded, but a failed check ends the run with its text. Whatever a target feeds in comes
// from outside the program, and outside data must never raise a failed check.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/ui_services.h"

namespace molt {

class FuzzUi : public UiServices {
 public:
  int32_t ShowMessage(const char*, const char*, uint32_t style) override {
    return DefaultMessageAnswer(style);
  }
  bool ChooseFile(FileChoice&) override { return false; }
  bool ChooseFolder(const char*, std::string&) override { return false; }
  void BeginProgress(const char*, bool) override {}
  bool Progress(double, const char*) override { return true; }
  void EndProgress() override {}
  void SetStatusText(const char*) override {}
  void Beep(uint32_t) override {}
  AssertChoice AskAssert(const char* question) override {
    std::fprintf(stderr, "failed check raised by the input: %s\n", question);
    std::abort();
  }
};

}  // namespace molt
