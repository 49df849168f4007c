#include "foundation/win32/win32_ui.h"

#include <windows.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/error_log.h"
#include "foundation/ui_services.h"
#include "foundation/win32/gtest_win32.h"

namespace molt {
namespace {

std::string WindowText(HWND hwnd) {
  WCHAR text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return Utf8FromWide(text);
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Pumps messages until the window shows the text (at most about ten seconds).
bool PumpUntilText(HWND hwnd, const std::string& text) {
  for (int i = 0; i < 1000; ++i) {
    PumpMessages();
    if (WindowText(hwnd) == text) return true;
    Sleep(10);
  }
  return false;
}

// A worker thread (started by the standard library, so unknown to Wine) that logs while the
// main thread waits for it without pumping messages, as the main thread does inside a
// parallel loop: the worker neither waits for the main thread nor makes a Win32 call, and the
// status line gets the newest text once the main thread pumps again.
TEST(Win32UiTest, StatusTextFromAnotherThreadNeverWaitsForTheMainThread) {
  HWND status = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(status, nullptr);
  Win32Ui ui;
  ui.set_status_window(status);
  ScopedUi scope(&ui);
  char folder[] = "/tmp/moltrave_status_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  {
    ErrorLog log(folder, 0);
    std::atomic<bool> done{false};
    std::thread worker([&] {
      log.Post("first from a worker");
      log.Post("caf\xC3\xA9 from a worker");
      done = true;
    });
    // Sleeping handles no sent messages; a generous bound turns a hang into a failure.
    for (int i = 0; i < 1000 && !done; ++i) Sleep(10);
    EXPECT_TRUE(done) << "logging on a worker waited for the main thread";
    while (!done) {  // let a waiting worker go so that the test can end
      PumpMessages();
      Sleep(1);
    }
    worker.join();
    EXPECT_TRUE(PumpUntilText(status, "caf\xC3\xA9 from a worker"));  // the newest text wins

    log.Post("from the main thread");  // on the window's own thread it shows at once
    EXPECT_EQ(WindowText(status), "from the main thread");
  }
  std::remove((std::string(folder) + "/" + ErrorLog::kFileName).c_str());
  rmdir(folder);
  ui.set_status_window(nullptr);
  DestroyWindow(status);
}

}  // namespace
}  // namespace molt
