/*
 * Saves the ASCII cursor before a dialog's window takes over the console, and closes that window
 * before making the ASCII area current again at the saved cursor.
 */
#include "functions/dialog_frame.h"

#include "core/traffic_windows.h"
#include "screen/counted_text.h"
#include "screen/window_stack.h"

void OpenDialog(const DialogWindow& window) {
  SaveAsciiCursor();
  OpenWindow(window.x1, window.y1, window.x2, window.y2, window.foreground, window.background,
             window.frame, window.shadow);
  if (window.title != nullptr) {
    const CountedText<80> title = MakeText<80>(window.title);
    WindowTitle(title.bytes(), window.titleWhere, window.titleAttr);
  }
}

void CloseDialog() {
  CloseWindow();
  RestoreAsciiWindow();
}
