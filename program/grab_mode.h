// Grab mode: everything received (and what is sent, as the paths that send
// say) appended to the capture file while it is on. A capture file that
// cannot be opened or written ends grab mode with a notice naming the file
// and why, and the session goes on; a later Alt-G tries again.
#pragma once

// Alt-G: on opens the capture file ("PORTGRAB.TXT" unless the user named
// one) at its end (created when missing), so every
// grab adds to what earlier ones captured; off writes out what is buffered
// and closes it.
void GrabSwitch();
// Grab mode off after the capture file failed (it is closed already, what
// reached the disk kept), with the failure notice over the traffic display.
void EndGrabAfterFailure();
