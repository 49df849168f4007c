// Plain text in and out of the clipboard, as UTF-8. The clipboard is opened for the main
// window (MainWindowHandle); both functions return quietly when it is busy.
#pragma once

namespace molt {

// The clipboard's Unicode text as UTF-8, in a new buffer from malloc (the caller frees it);
// null when the clipboard cannot be opened, holds no Unicode text or cannot be read.
char* GetClipboardUtf8();

// Replaces the clipboard's contents with the text (UTF-8, the programs' code page) as Unicode
// text. Nothing happens when the clipboard cannot be opened.
void PutClipboardText(const char* text);

}  // namespace molt
