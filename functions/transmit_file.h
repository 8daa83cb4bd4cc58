// File transmit (Alt-T): a file's name asked for in a small window, then
// the file sent byte for byte while the traffic display goes on showing
// what is received. The macro delay paces the bytes; Esc ends the sending.
#pragma once

// Called and left with the ASCII area active. Sends the file's bytes up to
// its end as the text-file reader sees it (the physical end, or a next byte
// of 1Ah); the first byte goes out whatever it is, and an empty file sends
// nothing. Keys other than Esc typed while it sends are dropped.
void TransmitFile();
