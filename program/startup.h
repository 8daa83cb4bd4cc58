// The program's start: every variable of the program state gets its start
// value, the macro file and the settings file are read when they exist,
// the logo and the banner window are shown, and the line parameters
// dialog runs in the banner, which turns the settings texts into the line
// parameters. Asked by the host to start direct, it takes the settings
// texts as the dialog's Enter on every field would, and shows neither the
// logo nor the banner unless the dialog must ask.
#pragma once
#include <array>

#include "screen/counted_text.h"

// The program's name in block letters: seven rows of 70 characters of
// space, medium shade (B1h) and full block (DBh), drawn at screen columns
// 5-74 of rows 1-7.
extern const std::array<CountedText<70>, 7> LogoRows;

void StartUp();
// StartUp's first step: the start values of the program state (the
// settings texts as with no settings file, the macro file's name, counts,
// masks and switches).
void StartValues();
