/*
 * Both notices take one path that opens a dialog window, writes the text, beeps, waits and closes
 * the window, so the caller is held until the notice is gone.
 */
#include "program/switch_notice.h"

#include <cstring>

#include "functions/dialog_frame.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"

namespace {

constexpr DialogWindow kNoticeWindow = {32, 12, 46, 14, 0, 7, 0, 0, nullptr, 0, 0};
constexpr int kNoticeCentre = (32 + 46) / 2;
constexpr int kScreenColumns = 80;

void ShowNotice(const DialogWindow& window, const char* text, size_t length, uint8_t beeps) {
  OpenDialog(window);
  ConsoleWriteText("\r\n");
  ConsoleWrite(reinterpret_cast<const uint8_t*>(text), length);
  Beep(beeps);
  ConsoleDelay(kSwitchNoticeMs);
  CloseDialog();
}

}  // namespace

void ShowSwitchNotice(const char* text) { ShowNotice(kNoticeWindow, text, std::strlen(text), 0); }

void ShowFailureNotice(const char* text) {
  size_t length = std::strlen(text);
  if (length > kScreenColumns - 1) length = kScreenColumns - 1;
  // The spare column keeps the last glyph off the right edge, where the console would wrap to the
  // next row; 10 characters give width 11, columns 34 to 44.
  const int width = static_cast<int>(length) + 1;
  int left = kNoticeCentre - width / 2;
  if (left < 1) left = 1;
  if (left + width - 1 > kScreenColumns) left = kScreenColumns - width + 1;
  DialogWindow window = kNoticeWindow;
  window.x1 = static_cast<uint8_t>(left);
  window.x2 = static_cast<uint8_t>(left + width - 1);
  ShowNotice(window, text, length, 2);
}
