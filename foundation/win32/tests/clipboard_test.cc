/*
 * Tests the clipboard functions against the real clipboard. Each test makes a hidden static window
 * the main window, because both functions open the clipboard for it. Texts must round-trip, a
 * clipboard holding only a bitmap must read as null, and a clipboard held open by another thread
 * must leave both calls without effect.
 */
#include "foundation/win32/clipboard.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "foundation/win32/gtest_win32.h"
#include "foundation/main_window_handle.h"

namespace molt {
namespace {

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = CreateWindowW(L"STATIC", L"main", WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(main_, nullptr);
    SetMainWindowHandle(main_);
  }
  void TearDown() override {
    SetMainWindowHandle(nullptr);
    DestroyWindow(main_);
  }
  // Frees the buffer from GetClipboardUtf8 with free, as its contract asks. Null becomes a marker
  // text, so an unexpected null fails the comparison instead of matching an empty text.
  static std::string Take(char* text) {
    std::string out = text ? text : "<null>";
    std::free(text);
    return out;
  }

  HWND main_ = nullptr;
};

TEST_F(ClipboardTest, Utf8TextRoundTrips) {
  // The empty string is included because it must come back as an empty text, not as null.
  const char* texts[] = {"plain", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 5 \xF0\x9F\x98\x80", ""};
  for (const char* text : texts) {
    PutClipboardText(text);
    EXPECT_EQ(Take(GetClipboardUtf8()), text);
  }
}

TEST_F(ClipboardTest, NoUnicodeTextGivesNull) {
  // A bitmap alone on the clipboard.
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(OpenClipboard(main_));
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
  CloseClipboard();
  EXPECT_EQ(GetClipboardUtf8(), nullptr);
}

struct Holder {
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BOOL ok = FALSE;
};

DWORD WINAPI HoldClipboard(void* arg) {
  auto* holder = static_cast<Holder*>(arg);
  // Opening without a window still takes the clipboard, so the test thread cannot open it until
  // the release event is set.
  holder->ok = OpenClipboard(nullptr);
  SetEvent(holder->opened);
  WaitForSingleObject(holder->release, 10000);
  if (holder->ok) CloseClipboard();
  return 0;
}

TEST_F(ClipboardTest, BusyClipboardIsLeftAlone) {
  PutClipboardText("before");
  Holder holder;
  HANDLE thread = CreateThread(nullptr, 0, HoldClipboard, &holder, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(holder.opened, 10000);
  ASSERT_TRUE(holder.ok);
  // Both calls fail to open the clipboard here, so "during" is never stored and the final read
  // still gives "before".
  EXPECT_EQ(GetClipboardUtf8(), nullptr);
  PutClipboardText("during");
  SetEvent(holder.release);
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  CloseHandle(holder.opened);
  CloseHandle(holder.release);
  EXPECT_EQ(Take(GetClipboardUtf8()), "before");
}

}  // namespace
}  // namespace molt
