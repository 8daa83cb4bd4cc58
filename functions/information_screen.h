// The information screen (Alt-I): the program's name, version and date and
// every setting the operator can change, in one window until a key.
#pragma once

// Called and left with the ASCII area active. Changes no setting; the key
// that closed the window is left in CurrentChar (an extended key's second
// code stays queued for the main loop).
void ShowInformation();
