// The program's start: every variable of the program state gets its start
// value and the line parameters are taken from the settings texts.
#pragma once

void StartUp();
// PortIndex, BaudRate, DataBits, Parity, StopBits and CharDelayMs from
// ConfigLines [1..6].
void LineParamsFromConfig();
