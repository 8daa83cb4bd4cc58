// The main screen: the framed ASCII area, the status line and the framed
// hex area.
#pragma once

// Draws it all and leaves the ASCII area active with its cursor at the top
// left; both saved cursors start at (1, 1).
void DrawMainScreen();
