/*
 * Refills the dialog's lens-kind drop-down with each kind's name, converted to wide text, in menu
 * order; a dialog without the control is left unchanged.
 */
#include "lens/win32/lens_type_combo.h"

#include "foundation/win32/win32_ui.h"
#include "lens/lens_kinds.h"

namespace molt {

void FillLensTypeCombo(HWND dialog) {
  HWND combo = GetDlgItem(dialog, kLensTypeComboId);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int32_t p = 0; p < kLensKindCount; ++p) {
    const WideText name = WideFromUtf8(LensKindName(LensKindAtMenuPosition(p)));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

}  // namespace molt
