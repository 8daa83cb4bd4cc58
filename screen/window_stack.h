// The pop-up window stack: framed rectangles drawn over the screen, each
// saving the cells it covers and making its inside the console viewport.
// Closing the top window puts the cells back and returns to the viewport,
// colours and cursor of the window below. Entry 0 is the whole screen.
//
// Coordinates given to OpenWindow are 1-based (column 1-80, row 1-25), in
// either order; the entries hold them 0-based.
#pragma once
#include <cstdint>

// One level of the stack (nine bytes, in this order).
struct WindowEntry {
  uint8_t X1, Y1;  // top-left corner of the rectangle, frame included, 0-based
  uint8_t X2, Y2;  // bottom-right corner, X2 >= X1, Y2 >= Y1
  uint8_t Attr;    // MakeAttr(foreground, background)
  uint8_t Frame;   // 0 none, 1..9 a style of FrameChars
  uint8_t CurX;    // console cursor saved when a window was opened over this one
  uint8_t CurY;
  uint8_t Shadow;  // 0 none, 1 below and to the left, 2 below and to the right
};

constexpr int kMaxWindows = 30;

// Index 0 is the base (the whole screen); 1..WindowCount the open windows.
extern WindowEntry WindowStack[kMaxWindows + 1];
extern uint8_t WindowCount;
// [1..30]: the cells window i covers; [0] unused.
extern uint8_t* SavedScreens[kMaxWindows + 1];

// The characters of a frame style, in FrameChars order.
enum FramePart : uint8_t {
  kTopLeft, kTopRight, kBottomLeft, kBottomRight, kHorizontal, kLeftEdge, kRightEdge
};
// Styles 1..9 at index 0..8, code page 437.
extern const uint8_t FrameChars[9][7];

void InitWindows(uint8_t foreground, uint8_t background);
void OpenWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
                uint8_t background, uint8_t frame, uint8_t shadow);
void CloseWindow();
// `title` points at a counted text (length byte, then the characters).
// where: 0 centred, 1 left, 2 right on the top row; 3, 4, 5 the same on the
// bottom row; any other value writes nothing.
void WindowTitle(const uint8_t* title, uint8_t where, uint8_t attribute);
