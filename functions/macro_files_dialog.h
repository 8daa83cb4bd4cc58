// The macro menu's "L" and "S": a macro file named in a small window is
// read into all ten macros, or all ten are written to it. Both dialogs
// offer MacroFileName for editing and close their window before returning
// to the menu.
#pragma once

// The edited name becomes MacroFileName whatever key ended the field, Esc
// included; Esc then reads nothing. A name that FileExists does not find
// is reported with two beeps and the macros stay as they are.
void LoadMacrosDialog();
// A confirmed, non-empty name is written and becomes MacroFileName. A file
// that cannot be written (a missing or read-only folder, a read-only file,
// a full disk) is reported with two beeps, and the macros, MacroFileName
// and any file of that name stay as they were. Esc or an empty name write
// nothing and change nothing.
void SaveMacrosDialog();
