// The input map: how the ASCII area shows a received byte, chosen on the
// host (--imap, PORTLUX_IMAP) and read by the program where it writes a
// received byte there. The one map is lfcrlf (picocom's name): a received
// LF also returns the cursor to the left edge, as CR LF would, for text
// from programs that end their lines with LF alone. Only that write is
// mapped: the hex area, the In count and the capture file keep the bytes as
// received, and echoed keys and the program's own texts are written as
// ever.
#pragma once

// lfcrlf is on. False after a machine reset; the host sets it at start.
extern bool LineFeedIsNewLine;

// The one map's name as the user writes it, and what messages say the
// setting takes.
constexpr const char* kInputMapForm = "lfcrlf";
// What the host's status row says of the map ("" when there is none).
const char* InputMapStatus();
