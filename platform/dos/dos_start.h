// The DOS services on a freshly reset machine (MachineReset): their state
// as at boot, and their work handed to the PC's scheduler (files written out
// while the program idles, a break's way out through ExitProgram).
#pragma once

void StartDos();
