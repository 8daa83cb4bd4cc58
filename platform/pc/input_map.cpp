/*
 * Holds one global flag, from which each call derives the status text.
 */
#include "platform/pc/input_map.h"

bool LineFeedIsNewLine = false;

const char* InputMapStatus() { return LineFeedIsNewLine ? "imap lfcrlf" : ""; }
