// The real host: the user's terminal through ncursesw and the serial lines
// that PORTLUX_COM1 and PORTLUX_COM2 map. Takes the terminal into raw mode;
// every exit path (Host::Exit, fatal signals) gives it back as it was.
#pragma once
#include "platform/pc/host.h"

// nullptr and a message on standard error when standard input and output are
// not a terminal that can be used.
Host* StartTerminalHost();
