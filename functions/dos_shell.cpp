// The DOS shell. A full-screen window without a frame saves the main screen
// and blanks it; the child's prompt follows the one line written on it.
// The line is closed first (DTR off, the receive buffer given back) and
// opened again whether or not the child ran.
#include "functions/dos_shell.h"

#include <cstdio>

#include "core/line_access.h"
#include "core/traffic_windows.h"
#include "functions/dialog_frame.h"
#include "platform/dos/program_exec.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"

namespace {

constexpr DialogWindow kShellWindow = {1, 1, 80, 25, 7, 0, 0, 0, nullptr, 0, 0};
constexpr uint32_t kExecErrorMs = 3000;

struct ExecMessage {
  uint16_t code;
  const char* text;
};
const ExecMessage kExecMessages[] = {
    {kExecInvalidFunction, " Invalid function"},
    {kExecFileNotFound, " File/path not found"},
    {kExecNoMemory, " Not enough memory"},
    {kExecBadEnvironment, " Bad environment (>32K)"},
    {kExecBadFormat, " Illegal .EXE file format"},
};

uint8_t UpCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

bool BeginsWith(const EnvText& text, const EnvText& prefix) {
  if (prefix.length > text.length) return false;
  for (int i = 0; i < prefix.length; ++i)
    if (text.chars[i] != prefix.chars[i]) return false;
  return true;
}

// The part of `entry` after its first "=", or all of it.
EnvText ValueOf(const EnvText& entry) {
  int start = 0;
  while (start < entry.length && entry.chars[start] != '=') ++start;
  if (start == entry.length) return entry;
  EnvText value;
  for (int i = start + 1; i < entry.length; ++i) value.chars[value.length++] = entry.chars[i];
  return value;
}

}  // namespace

void GetEnvVar(EnvText& text) {
  for (int i = 0; i < text.length; ++i) text.chars[i] = UpCase(text.chars[i]);
  const uint8_t* entry = EnvironmentBlock();
  while (*entry != 0) {
    EnvText work;
    for (; *entry != 0; ++entry)
      if (work.length < sizeof work.chars) work.chars[work.length++] = UpCase(*entry);
    ++entry;  // past the entry's 00h
    if (BeginsWith(work, text)) {
      text = ValueOf(work);
      return;
    }
  }
}

void ShowExecError(uint16_t code) {
  OpenWindow(26, 11, 53, 15, 7, 0, 2, 0);
  ConsoleWriteText("\r\n");  // the interior's middle row
  const char* message = nullptr;
  for (const ExecMessage& m : kExecMessages)
    if (m.code == code) message = m.text;
  char generic[32];
  if (message == nullptr) {
    std::snprintf(generic, sizeof generic, " MSDOS result code: %u", code);
    message = generic;
  }
  ConsoleWriteText(message);
  Beep(2);
  ConsoleDelay(kExecErrorMs);
  CloseWindow();
}

void DosShell() {
  OpenDialog(kShellWindow);
  CloseLine();
  SetTextColour(kTextColour);
  ConsoleWriteText("Enter 'EXIT' to return to Portlux...");
  EnvText path = MakeText<255>("COMSPEC");
  GetEnvVar(path);
  const EnvText noArguments;
  const uint16_t result = ExecProgram(path.bytes(), noArguments.bytes());
  OpenLine();
  CloseWindow();
  if (result != 0) ShowExecError(result);
  RestoreAsciiWindow();
}
