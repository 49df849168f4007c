#include "foundation/win32/message_owner.h"

#include "foundation/main_window_handle.h"

namespace molt {
namespace {

// Owner chains are short; the bound only guards against a cycle.
constexpr int kMaxOwnerChain = 64;

bool OwnedBy(HWND window, HWND owner) {
  for (int i = 0; window && i < kMaxOwnerChain; ++i) {
    if (window == owner) return true;
    window = GetWindow(window, GW_OWNER);
  }
  return false;
}

}  // namespace

HWND GetMessageOwner() {
  HWND main = static_cast<HWND>(MainWindowHandle());
  if (HWND active = GetActiveWindow()) {
    // While a modal dialog has disabled the main window, the dialog owns the box.
    if (active == main || !main || !IsWindowEnabled(main)) return active;
    return GetWindow(active, GW_OWNER) == main ? main : active;
  }
  if (!main) return nullptr;
  // The topmost enabled window of the main window's family, from the main window upwards.
  HWND found = nullptr;
  for (HWND w = main; w; w = GetWindow(w, GW_HWNDPREV)) {
    if (IsWindowEnabled(w) && OwnedBy(w, main)) found = w;
  }
  return found ? found : main;
}

}  // namespace molt
