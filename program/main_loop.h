// The program's entry sequence and its polling loop: typed keys to the
// line, received bytes to both traffic areas.
#pragma once

// The entry sequence up to the loop: console and screen set up, start-up,
// main screen, line opened, echo off.
void EnterProgram();
// One pass: at most one key, then at most one received byte. Never blocks.
void MainLoopPass();
// The entry sequence, then passes until Esc ends the program.
int MainProgram();
