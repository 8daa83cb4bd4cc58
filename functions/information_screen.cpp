// The information screen. Its fourteen lines are written through the
// console into a window whose inside is exactly 50 columns by 14 rows: the
// last line has no line end, so a screen of usual values fills the window
// without scrolling. The right-hand values of the settings lines start at
// interior column 45 for a five-digit line speed, one-digit data and stop
// bits, a delay of up to three digits and two hex digits; wider values
// push the rest of their line right, and a long macro file name wraps
// (and then scrolls line 1 out of the window), as console output does.
#include "functions/information_screen.h"

#include <cstdio>

#include "core/program_state.h"
#include "core/program_version.h"
#include "core/traffic_windows.h"
#include "functions/dialog_frame.h"
#include "screen/console.h"
#include "screen/screen_roles.h"

namespace {

constexpr DialogWindow kInformationWindow = {
    14, 5, 65, 20, kFrameColour, 0, 2, 0, " Information ", 0, kFrameAttr};

// Room for any line, whatever a setting holds (a line speed of up to 309
// digits is cut, never written past the buffer).
constexpr size_t kLineRoom = 128;

void WriteLine(const char* text) {
  ConsoleWriteText(text);
  ConsoleWriteText("\r\n");
}

const char* OnOff(uint8_t flag) { return flag == 1 ? "ON " : "OFF"; }

const char* ParityName(uint8_t parity) {
  if (parity == 1) return "Even";
  if (parity == 2) return "Odd ";
  return "None";
}

// Name, the rights line, version and date, author; then the empty line.
void WriteHeading() {
  char line[kLineRoom];
  WriteLine("                   P O R T L U X");
  WriteLine(InformationRightsLine);
  std::snprintf(line, sizeof line, "              Version %.1f  %s", ProgramVersion, RevisionDate);
  WriteLine(line);
  WriteLine(InformationAuthorLine);
  WriteLine("");
}

void WriteSettings() {
  char line[kLineRoom];
  WriteLine(State.PortIndex == 1 ? " Comm Port : 2" : " Comm Port : 1");
  std::snprintf(line, sizeof line, " Baud Rate : %5.0f                Delay   : %s", State.BaudRate,
                OnOff(State.MacroDelayOn));
  WriteLine(line);
  std::snprintf(line, sizeof line, " Data Bits : %1d               Char Delay   : %3u",
                State.DataBits, static_cast<unsigned>(State.CharDelayMs));
  WriteLine(line);
  std::snprintf(line, sizeof line, " Parity    : %s            Grab Mode    : %s",
                ParityName(State.Parity), OnOff(State.CaptureOn));
  WriteLine(line);
  std::snprintf(line, sizeof line, " Stop Bits : %1d               AND filter   : %c%ch",
                State.StopBits, HexDigit(State.FilterAnd >> 4), HexDigit(State.FilterAnd));
  WriteLine(line);
  std::snprintf(line, sizeof line, " OR filter : %c%ch             XOR filter   : %c%ch",
                HexDigit(State.FilterOr >> 4), HexDigit(State.FilterOr),
                HexDigit(State.FilterXor >> 4), HexDigit(State.FilterXor));
  WriteLine(line);
  ConsoleWriteText(" Macro file: ");
  ConsoleWrite(State.MacroFileName.chars, State.MacroFileName.length);
  WriteLine("");
}

}  // namespace

void ShowInformation() {
  OpenDialog(kInformationWindow);
  SetTextColour(kTextColour);
  WriteHeading();
  WriteSettings();
  WriteLine("");
  ConsoleWriteText("            Press any key to continue");
  State.CurrentChar = ConsoleReadKey();
  CloseDialog();
}
