// The lens-kind drop-down of the lens panel, the advanced lens windows and the preprocessor's
// lens controls: the twelve kinds in menu order (lens/lens_kinds.h maps positions and kinds).
#pragma once

#include <windows.h>

namespace molt {

// The drop-down control's id in every dialog that has one.
inline constexpr int kLensTypeComboId = 2414;

// Empties the dialog's drop-down 2414 and appends the kind names in menu order.
void FillLensTypeCombo(HWND dialog);

}  // namespace molt
