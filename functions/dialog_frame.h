// The frame every dialog over the traffic display repeats: the ASCII
// cursor saved, a window opened and titled; at the end the window closed
// and the ASCII area made current again. A dialog names its window as one
// constant and reads as its body between OpenDialog and CloseDialog.
#pragma once
#include <cstdint>

struct DialogWindow {
  uint8_t x1, y1, x2, y2;  // 1-based screen corners, frame included
  uint8_t foreground, background;
  uint8_t frame;           // FrameChars style, 0 none
  uint8_t shadow;          // 0 none, 1 left, 2 right
  const char* title;       // nullptr: no title
  uint8_t titleWhere;      // as WindowTitle takes it
  uint8_t titleAttr;
};

// SaveAsciiCursor, OpenWindow, and WindowTitle when the window has a title.
void OpenDialog(const DialogWindow& window);
// CloseWindow, RestoreAsciiWindow.
void CloseDialog();
