// A direct start: the user asked the host for the program to start without
// its start-up questions, the settings it would ask for taken as they
// stand. The program asks once, at its start. Off on a freshly started DOS
// (StartDos); the host sets it before the program runs.
#pragma once

void SetDirectStart(bool on);
bool DirectStartAsked();
