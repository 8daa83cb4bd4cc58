#include "program/startup.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/program_state.h"
#include "core/program_version.h"
#include "core/settings_files.h"
#include "functions/comm_parameters_dialog.h"
#include "platform/dos/direct_start.h"
#include "screen/console.h"
#include "screen/screen_primitives.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"

namespace {

// The logo as drawn: '#' a full block, '+' the medium shade that lies one
// cell below and right of the letters, as their shadow.
constexpr const char* kLogoPicture[7] = {
    " #######    ######   #######   ########  ##        ##    ##  ##    ## ",
    " ##++++##  ##++++##  ##++++##   ++##++++ ##+       ##+   ##+  ##  ##++",
    " ##+   ##+ ##+   ##+ ##+   ##+    ##+    ##+       ##+   ##+   ####++ ",
    " #######++ ##+   ##+ #######++    ##+    ##+       ##+   ##+   ####+  ",
    " ##++++++  ##+   ##+ ##+++##+     ##+    ##+       ##+   ##+  ##++##  ",
    " ##+        ######++ ##+   ##     ##+    ########   ######++ ##++  ## ",
    "  ++         ++++++   ++    ++     ++     ++++++++   ++++++   ++    ++",
};

constexpr bool LogoPictureIs70Wide() {
  for (const char* row : kLogoPicture)
    if (std::char_traits<char>::length(row) != 70) return false;
  return true;
}
static_assert(LogoPictureIs70Wide());

constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kMediumShade = 0xB1;

constexpr std::array<CountedText<70>, 7> MakeLogoRows() {
  std::array<CountedText<70>, 7> rows{};
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 70; ++c) {
      char cell = kLogoPicture[r][c];
      rows[r].chars[c] = cell == '#' ? kFullBlock : cell == '+' ? kMediumShade : ' ';
    }
    rows[r].length = 70;
  }
  return rows;
}

constexpr const char* kDefaultConfigLines[7] = {"", "1", "1200", "8", "N", "1", "0"};

// The banner: a double frame with a shadow on columns 13-67, rows 9-19,
// whose inside starts at column 14 with the dialog's first prompt on row 13.
constexpr uint8_t kBannerLeft = 13, kBannerTop = 9, kBannerRight = 67, kBannerBottom = 19;
constexpr uint8_t kDoubleFrame = 2;
constexpr uint8_t kShadowRight = 2;
constexpr int kBannerColour = 14;  // yellow

constexpr const char* kCopyrightLine = "     Copyright (C) 1988 the Portlux developers";

void ReadFiles() {
  for (int i = 1; i <= 10; ++i) State.Macros[i] = Text80{};
  if (FileExists(State.MacroFileName.bytes()))
    ReadMacroFile(State.MacroFileName.bytes());
  else
    State.MacroFileName = Text80{};
  const Text80 settings = MakeText<80>(kSettingsFileName);
  if (FileExists(settings.bytes())) ReadSettingsFile();
}

void DrawLogo() {
  for (uint8_t i = 0; i < 7; ++i) WriteAt(4, i, kFrameAttr, LogoRows[i].bytes());
}

void WriteBanner() {
  SetTextColour(kBannerColour);
  SetTextBackground(0);
  ConsoleWriteText(kCopyrightLine);
  ConsoleWriteText("\r\n");
  char version[80];
  std::snprintf(version, sizeof version, "     Version: %.1f       Last revised: %s\r\n", ProgramVersion,
                RevisionDate);
  ConsoleWriteText(version);
  ConsoleWriteText("\r\n");
}

}  // namespace

const std::array<CountedText<70>, 7> LogoRows = MakeLogoRows();

void StartValues() {
  State.MacroFileName = MakeText<80>(kDefaultMacroFileName);
  for (int i = 1; i <= 6; ++i) State.ConfigLines[i] = MakeText<80>(kDefaultConfigLines[i]);
  State.InCount = 0;
  State.OutCount = 0;
  State.FilterAnd = 0xFF;
  State.FilterOr = 0x00;
  State.FilterXor = 0x00;
  State.EchoOn = 0;
  State.SettingsChanged = 0;
  State.CaptureOn = 0;
  State.MacroDelayOn = 1;
}

void StartUp() {
  if (IsMonoDisplay()) ConsoleSelectMonoMode();
  StartValues();
  InitWindows(kTextColour, 0);
  ClearViewport();
  ReadFiles();
  // Asked to start direct, the settings stand as Enter on each field would
  // take them, with no logo and no banner; a setting Enter cannot take (a
  // baud rate not in the list) needs the operator, and the dialog asks.
  if (DirectStartAsked() && ConfirmCommParameters()) return;
  DrawLogo();
  OpenWindow(kBannerLeft, kBannerTop, kBannerRight, kBannerBottom, kFrameColour, 0, kDoubleFrame,
             kShadowRight);
  WriteBanner();
  CommParametersDialog();
  CloseWindow();
}
