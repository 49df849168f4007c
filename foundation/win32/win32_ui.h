// The Win32 user-interface services: message boxes, the common file dialogs, the folder
// browser, a progress window with Cancel, the main window's status line and the failed-check
// dialog. The shell installs one at start-up with SetUi.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/ui_services.h"

namespace molt {

class Win32Ui : public UiServices {
 public:
  // The owner of boxes and dialogs (the main window once it exists).
  void set_owner(HWND owner) { owner_ = owner; }
  HWND owner() const { return owner_; }
  // The status-line window; texts reach it by WM_SETTEXT.
  void set_status_window(HWND status) { status_ = status; }

  int32_t ShowMessage(const char* text, const char* caption, uint32_t style) override;
  bool ChooseFile(FileChoice& choice) override;
  bool ChooseFolder(const char* title, std::string& folder) override;
  void BeginProgress(const char* title, bool can_cancel) override;
  bool Progress(double fraction, const char* text) override;
  void EndProgress() override;
  void SetStatusText(const char* text) override;
  void Beep(uint32_t type) override;
  AssertChoice AskAssert(const char* question) override;

 private:
  HWND owner_ = nullptr;
  HWND status_ = nullptr;
  HWND progress_ = nullptr;
};

// UTF-16 text for the W functions. (std::wstring is not usable here: the Win32 side has 2-byte
// wchar_t while the standard library was built with 4-byte ones.)
class WideText {
 public:
  WideText() : units_(1, 0) {}
  const WCHAR* c_str() const { return units_.data(); }
  WCHAR* data() { return units_.data(); }
  size_t size() const { return units_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::vector<WCHAR>& units() { return units_; }  // with the terminating NUL

 private:
  std::vector<WCHAR> units_;
};

// UTF-8 <-> UTF-16 for the W functions; `bytes` may cover embedded NULs.
WideText WideFromUtf8(const char* text, int bytes = -1);
std::string Utf8FromWide(const WCHAR* text, int units = -1);

}  // namespace molt
