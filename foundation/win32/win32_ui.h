// The Win32 user-interface services: message boxes, the common file dialogs, the folder
// browser, a progress window with Cancel, the main window's status line and the failed-check
// dialog. The shell installs one at start-up with SetUi.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ui_services.h"

namespace molt {

class Win32Ui : public UiServices {
 public:
  // The owner of boxes and dialogs (the main window once it exists).
  void set_owner(HWND owner) { owner_ = owner; }
  HWND owner() const { return owner_; }
  Win32Ui() = default;
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  // The status-line window; texts reach it by WM_SETTEXT. Called on the thread that owns the
  // window (the main thread), which also receives the texts other threads set.
  void set_status_window(HWND status);

  int32_t ShowMessage(const char* text, const char* caption, uint32_t style) override;
  bool ChooseFile(FileChoice& choice) override;
  bool ChooseFolder(const char* title, std::string& folder) override;
  void BeginProgress(const char* title, bool can_cancel) override;
  bool Progress(double fraction, const char* text) override;
  void EndProgress() override;
  void SetStatusText(const char* text) override;
  // The newest text set from any thread (what the status line shows, or is about to), so that
  // a later text can be appended to it; no Win32 call.
  std::string StatusText() const override;
  void Beep(uint32_t type) override;
  AssertChoice AskAssert(const char* question) override;

 private:
  static LRESULT CALLBACK RelayProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void ShowPendingStatus();

  HWND owner_ = nullptr;
  HWND status_ = nullptr;
  HWND progress_ = nullptr;
  // Texts set on other threads wait here for the status window's thread, which picks them up
  // on a timer. A worker may make no Win32 call at all (a thread the standard library started
  // is not known to Wine), and sending would make it wait for the main thread, which does not
  // pump messages while it waits for the workers (a parallel loop whose body logs). Only the
  // newest text is kept.
  std::thread::id status_thread_;
  HWND relay_ = nullptr;  // message-only window on the status window's thread
  mutable std::mutex status_mu_;
  std::string pending_status_;
  std::string last_status_;
  bool has_pending_status_ = false;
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
