// The line parameters dialog: port, baud rate, data bits, parity, stop bits
// and the inter-character delay, asked one field after the other from the
// settings texts, turned into the line parameters of the program state.
#pragma once

// Runs inside a window the caller has opened, whose viewport starts at
// screen column 14 with the console cursor at its left edge on screen row
// 13 (the fields sit at fixed screen positions on rows 13-18 that line up
// with the prompts written from there). Presets each field from
// `ConfigLines`, stores what was entered back there (setting
// `SettingsChanged` when a text changed) and sets `PortIndex`, `BaudRate`,
// `DataBits`, `Parity`, `StopBits` and `CharDelayMs`. Opens no window and
// leaves the line alone: the caller closes and reopens it.
void CommParametersDialog();

// What the dialog makes of Enter on every field, without drawing or reading
// a key: each settings text taken as its field's entry. False at a field
// that Enter cannot leave (a baud rate not in the list): the fields before
// it are taken, as Enter takes them, and the dialog must ask the rest.
bool ConfirmCommParameters();
