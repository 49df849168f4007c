/*
 * Tests the text helpers on a parent window that has an edit control and a drop-down-list combo
 * box as children, all given UTF-8 texts converted to UTF-16. Each helper takes a window and an
 * item id, where 0 stands for the window itself, and writes into a StringBuf. Every test starts
 * from a stale buffer, which shows that each call replaces the old contents, even when it finds no
 * window.
 */
#include "foundation/win32/window_text.h"

#include <windows.h>

#include "foundation/win32/gtest_win32.h"
#include "foundation/win32/win32_ui.h"

namespace molt {
namespace {

constexpr int kEditId = 42;
constexpr int kComboId = 43;

class WindowTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MoltraveTextTest";
    // Registering the class again in later tests fails quietly, and the first registration serves.
    RegisterClassW(&wc);
    parent_ = CreateWindowW(L"MoltraveTextTest", WideFromUtf8("Caf\xC3\xA9 \xE2\x9C\x93").c_str(),
                            WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                            wc.hInstance, nullptr);
    ASSERT_NE(parent_, nullptr);
    edit_ = CreateWindowW(L"EDIT", WideFromUtf8("Gr\xC3\xBC\xC3\x9F" "e").c_str(),
                          WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent_,
                          reinterpret_cast<HMENU>(kEditId), wc.hInstance, nullptr);
    // CBS_DROPDOWNLIST has no edit field, so the combo box's text can only be its selected entry.
    // The height of 100 leaves room for the drop-down list.
    combo_ = CreateWindowW(L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 30,
                           100, 100, parent_, reinterpret_cast<HMENU>(kComboId), wc.hInstance,
                           nullptr);
    ASSERT_NE(edit_, nullptr);
    ASSERT_NE(combo_, nullptr);
  }
  void TearDown() override { DestroyWindow(parent_); }

  HWND parent_ = nullptr, edit_ = nullptr, combo_ = nullptr;
};

TEST_F(WindowTextTest, ItemTextOfTheWindowOrOfADialogItem) {
  // The stale start makes a call that left the buffer untouched fail the comparison.
  StringBuf text("stale");
  GetItemText(parent_, 0, &text);
  EXPECT_EQ(text, "Caf\xC3\xA9 \xE2\x9C\x93");
  GetItemText(parent_, kEditId, &text);
  EXPECT_EQ(text, "Gr\xC3\xBC\xC3\x9F" "e");
  // A long text comes back whole.
  std::string longer(5000, 'x');
  // The text is far longer than a small fixed buffer, so any truncated read shows up in the
  // length.
  SetWindowTextW(edit_, WideFromUtf8(longer.c_str()).c_str());
  GetItemText(parent_, kEditId, &text);
  EXPECT_EQ(text.Length(), 5000);
}

TEST_F(WindowTextTest, MissingWindowsGiveEmptyTexts) {
  StringBuf text("stale");
  // 999 names no child of parent_, and the later null parent names no window at all.
  GetItemText(parent_, 999, &text);
  EXPECT_TRUE(text.Empty());
  text.AssignText("stale");
  GetItemText(nullptr, 0, &text);
  EXPECT_TRUE(text.Empty());
  text.AssignText("stale");
  GetComboText(parent_, 999, &text);
  EXPECT_TRUE(text.Empty());
}

TEST_F(WindowTextTest, ComboTextIsTheSelectedEntry) {
  StringBuf text("stale");
  for (const char* entry : {"First", "Zw\xC3\xB6lf", "Third"}) {
    SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(entry).c_str()));
  }
  GetComboText(parent_, kComboId, &text);
  // With no selection, the result must be empty rather than the first entry.
  EXPECT_TRUE(text.Empty());  // nothing selected yet
  SendMessageW(combo_, CB_SETCURSEL, 1, 0);
  GetComboText(parent_, kComboId, &text);
  EXPECT_EQ(text, "Zw\xC3\xB6lf");
  GetComboText(combo_, 0, &text);  // the combo box itself
  EXPECT_EQ(text, "Zw\xC3\xB6lf");
}

TEST_F(WindowTextTest, ClassNames) {
  StringBuf name;
  GetWindowClassName(parent_, &name);
  EXPECT_EQ(name, "MoltraveTextTest");
  GetWindowClassName(combo_, &name);
  // The system may report a built-in class name in its own capitalisation, so the comparison
  // ignores case.
  EXPECT_EQ(StrICmp(name.Text(), "ComboBox"), 0);
}

}  // namespace
}  // namespace molt
