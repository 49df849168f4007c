/*
 * Builds a bare top-level window with a child combo box of the shared id, fills it, and checks the
 * entry count and each entry's text in menu order.
 */
#include "lens/win32/lens_type_combo.h"

#include <windows.h>

#include "foundation/win32/gtest_win32.h"
#include "foundation/win32/window_text.h"

namespace molt {
namespace {

TEST(LensTypeComboTest, ListsTheKindsInMenuOrderAndReplacesOldEntries) {
  // DefWindowProcW is enough here: the parent only has to exist and own the combo.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"MoltraveLensComboTest";
  RegisterClassW(&wc);
  HWND dialog = CreateWindowW(L"MoltraveLensComboTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                              200, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(dialog, nullptr);
  HWND combo = CreateWindowW(L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200,
                             dialog, reinterpret_cast<HMENU>(kLensTypeComboId), wc.hInstance,
                             nullptr);
  ASSERT_NE(combo, nullptr);
  // A leftover entry that the fill must remove, or the count would be 13.
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"stale"));

  FillLensTypeCombo(dialog);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 12);
  const char* expected[] = {"Classic", "Radial+Squash", "Radial 4th-order",
                            "Std. Radial 4th-order", "Anamorphic 6th-order",
                            "Anamorphic, Merged 6th-order", "Std. Anamorphic 6th-order",
                            "Std. Anamorphic, Merged 6th-order", "Fisheye, Stereographic",
                            "Fisheye, Equidistant", "Fisheye, Equisolid", "Fisheye, Orthographic"};
  for (int p = 0; p < 12; ++p) {
    // Each position is selected so GetComboText reads that entry's text.
    SendMessageW(combo, CB_SETCURSEL, p, 0);
    StringBuf text;
    GetComboText(dialog, kLensTypeComboId, &text);
    EXPECT_EQ(text, expected[p]) << p;
  }
  // A dialog without the drop-down is left alone.
  FillLensTypeCombo(combo);
  DestroyWindow(dialog);
}

}  // namespace
}  // namespace molt
