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
