#include "foundation/win32/message_owner.h"

#include <windows.h>

#include "foundation/win32/gtest_win32.h"
#include "foundation/main_window_handle.h"

namespace molt {
namespace {

class MessageOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = Make(L"main", nullptr);
    dialog_ = Make(L"dialog", main_);
    ASSERT_NE(main_, nullptr);
    ASSERT_NE(dialog_, nullptr);
    SetMainWindowHandle(main_);
  }
  void TearDown() override {
    SetMainWindowHandle(nullptr);
    DestroyWindow(dialog_);
    DestroyWindow(main_);
  }
  // Hidden windows: activation and the Z order work for them as well, and a window that was
  // never mapped on the X display is destroyed at once (Wine waits up to 2 s for a mapped,
  // activated window to be withdrawn).
  static HWND Make(const WCHAR* title, HWND owner) {
    return CreateWindowExW(0, L"STATIC", title, WS_POPUP | WS_CAPTION, 10, 10, 200, 100, owner,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  static void Activate(HWND w) { SetActiveWindow(w); }
  static DWORD WINAPI AskOwner(void* result) {
    *static_cast<HWND*>(result) = GetMessageOwner();
    return 0;
  }
  // The owner as a thread without windows sees it: that thread has no active window.
  static HWND OwnerFromAnotherThread() {
    HWND result = reinterpret_cast<HWND>(-1);
    HANDLE thread = CreateThread(nullptr, 0, AskOwner, &result, 0, nullptr);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    return result;
  }

  HWND main_ = nullptr, dialog_ = nullptr;
};

TEST_F(MessageOwnerTest, ActiveWindowCases) {
  Activate(dialog_);
  ASSERT_EQ(GetActiveWindow(), dialog_);
  EXPECT_EQ(GetMessageOwner(), main_);  // a dialog owned by the enabled main window

  EnableWindow(main_, FALSE);  // as a modal dialog does
  EXPECT_EQ(GetMessageOwner(), dialog_);
  EnableWindow(main_, TRUE);

  Activate(main_);
  ASSERT_EQ(GetActiveWindow(), main_);
  EXPECT_EQ(GetMessageOwner(), main_);

  HWND stranger = Make(L"stranger", nullptr);
  Activate(stranger);
  ASSERT_EQ(GetActiveWindow(), stranger);
  EXPECT_EQ(GetMessageOwner(), stranger);
  DestroyWindow(stranger);
}

TEST_F(MessageOwnerTest, WithoutActiveWindowTheTopmostEnabledWindowOfTheFamily) {
  EXPECT_EQ(OwnerFromAnotherThread(), dialog_);  // owned windows lie above their owner
  EnableWindow(dialog_, FALSE);
  EXPECT_EQ(OwnerFromAnotherThread(), main_);
  EnableWindow(dialog_, TRUE);
  SetMainWindowHandle(nullptr);
  EXPECT_EQ(OwnerFromAnotherThread(), nullptr);
}

}  // namespace
}  // namespace molt
