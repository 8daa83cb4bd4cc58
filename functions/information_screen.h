// The information screen (Alt-I): the program's name, version and date and
// every setting the operator can change, in one window until a key.
#pragma once

// Lines 2 and 4 of the screen, the rights and the author; each must fit the
// window's 50 columns.
constexpr char InformationRightsLine[] = "     Copyright (C) 1988 the Portlux developers";
constexpr char InformationAuthorLine[] = "        Written by the Portlux developers";
static_assert(sizeof InformationRightsLine - 1 <= 50 && sizeof InformationAuthorLine - 1 <= 50);

// Called and left with the ASCII area active. Changes no setting; the key
// that closed the window is left in CurrentChar (an extended key's second
// code stays queued for the main loop).
void ShowInformation();
