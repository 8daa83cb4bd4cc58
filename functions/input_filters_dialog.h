// The input filters dialog (Alt-F): the AND, OR and exclusive OR masks that
// every received byte passes, in that order, before it is shown (the
// capture file gets the raw byte). The masks are not saved with the
// settings.
#pragma once

// Asks for each mask as two hex digits, preset with its current value, and
// stores what was entered whatever key ended the entry (Esc included); an
// empty entry gives FFh for AND and 00h for OR and XOR. Called and left
// with the ASCII area active, its cursor where it was.
void InputFiltersDialog();
