// The program's version and revision date, shown by the start-up banner
// and the information screen.
#pragma once

constexpr double ProgramVersion = 4.2;
constexpr const char* RevisionDate = "15 Apr 88";
