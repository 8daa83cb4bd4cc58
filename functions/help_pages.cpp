// The three help pages, 23 rows each in page order: rows 1 to 22 the
// page's text, row 23 its prompt. Every row is padded with spaces to 75
// characters here, at compile time, so that a page written over the one
// before covers it completely; a row written longer than 75 characters
// does not compile.
#include "functions/help_pages.h"

#include <cstddef>

namespace {

// Turns one string literal into a full-width row. N is deduced from the literal and counts its
// terminating zero, so the text itself has N - 1 characters; an empty literal has N = 1 and gives
// a row of 75 blanks. Being consteval, each call is worked out by the compiler, so the padding
// costs no time when a page is shown.
template <size_t N>
consteval HelpRowText HelpRow(const char (&text)[N]) {
  // A text of 75 characters has N = 76 and passes; one more makes N = 77 and stops the build.
  // Without this check the loop below would end at 75 and silently cut off the rest of the row.
  // The count is in bytes, so a character that is encoded in several bytes uses up several of the
  // 75.
  static_assert(N - 1 <= kHelpRowLength, "a help row holds at most 75 characters");
  HelpRowText row;
  // The length is the full width even for a short or empty text, because the trailing blanks are
  // part of the row: they are what wipes out a longer row of the page shown before.
  row.length = kHelpRowLength;
  // The comparison with N - 1 comes before the read, so the literal is not read past its end and
  // its terminating zero does not reach the row. For "useful; you use it at your own risk.", 36
  // characters with N = 37, positions 0 to 35 are copied and positions 36 to 74 become 39 blanks.
  for (size_t i = 0; i < kHelpRowLength; ++i)
    row.chars[i] = i < N - 1 ? static_cast<uint8_t>(text[i]) : ' ';
  return row;
}

}  // namespace

// The pages lie one after the other without separators, so row r of page p, both counted from 1,
// is entry (p - 1) * 23 + (r - 1): the prompt of page 2 is entry 45 and page 3 starts at entry 46.
// A row added or removed shifts all rows after it, so each page must keep exactly 23; the empty
// rows near the end of page 2 hold its prompt on row 23. Some rows describe behaviour set in code,
// such as the filter order in ShowReceivedByte and echo being off after ResetProgramState, and
// must change with it.
constinit const HelpRowText HelpPages[kHelpPageCount * kHelpPageRows] = {
    // Page 1
    HelpRow("           P O R T L U X - Serial Communications display program"),
    HelpRow(""),
    HelpRow("Portlux displays information that is received by a serial port in two"),
    HelpRow("windows. The upper window shows data received by the serial port in ASCII,"),
    HelpRow("and the lower window shows the same data in hexadecimal. Characters entered"),
    HelpRow("via the keyboard are sent to the serial port and are optionally echoed to"),
    HelpRow("the display. Each byte received on the serial port is filtered through"),
    HelpRow("three filters; an AND filter, an OR filter and an exclusive OR filter, in"),
    HelpRow("that order. Default filter values cause no data change. You may change the"),
    HelpRow("defaults with the Alt-F option. An incoming and outgoing byte count is"),
    HelpRow("maintained and is cleared with Alt-C, along with the two windows."),
    HelpRow(""),
    HelpRow("Some keyboard keys activate local functions:"),
    HelpRow("  Alt-T    - Send an ASCII file out the comm port. If you wish to terminate"),
    HelpRow("             transmission prematurely, press Esc."),
    HelpRow("  Alt-G    - Grab mode toggle. When grab is on, anything coming in from the"),
    HelpRow("             host is saved in a file called PORTGRAB.TXT, which is never"),
    HelpRow("             erased."),
    HelpRow("  Alt-H    - Help screens - the information you are reading now."),
    HelpRow("  Alt-I    - Display information about Portlux. Includes program version,"),
    HelpRow("             date, author name, comm parameters, grab mode status, delay"),
    HelpRow("             rate, macro filename and filter values."),
    HelpRow("                     Press any key to continue..."),
    // Page 2
    HelpRow("  Alt-P    - Parameter change. Allows you to change any or all of the comm-"),
    HelpRow("             unications parameters."),
    HelpRow("  Alt-M    - Macro key define/change, load, save or display. Each macro can"),
    HelpRow("             be up to 76 characters. Any character may be used, but use a"),
    HelpRow("             single @ for a backspace. The 10 macro keys are"),
    HelpRow("             Alt-1 through Alt-0. Multiple macro files are supported."),
    HelpRow("  Alt-C    - Clear both the windows and reset the character counts."),
    HelpRow("  Alt-X    - Exit to a DOS shell. Portlux remains in memory. To return to"),
    HelpRow("             it, you must type EXIT. This function assumes that you have"),
    HelpRow("             enough memory to have everything loaded simultaneously."),
    HelpRow("  Alt-F    - Filter values change. Each byte received from the comm port"),
    HelpRow("             goes through an AND filter, an OR filter and an Exclusive OR"),
    HelpRow("             filter before being displayed. This function allows you to"),
    HelpRow("             change the default values, which result in no change to the"),
    HelpRow("             data coming in."),
    HelpRow("  Alt-E    - Toggle echo mode. This allows local keyboard keystrokes to be"),
    HelpRow("             displayed. Echo mode is initially off."),
    HelpRow("  Alt-D    - Toggle the macro intercharacter delay on and off. Turn off for"),
    HelpRow("             extremely fast macro transmission."),
    HelpRow("  Esc      - Exit back to the operating system."),
    HelpRow(""),
    HelpRow(""),
    HelpRow("                     Press any key to continue..."),
    // Page 3
    HelpRow("                       P O R T L U X - Distribution"),
    HelpRow(""),
    HelpRow("Portlux comes as source code, built and tested with the commands that its"),
    HelpRow("README.md gives. It is released under the MIT licence (the file LICENSE):"),
    HelpRow("use, copy, change and pass it on freely, keeping its copyright notice."),
    HelpRow(""),
    HelpRow("Portlux comes without any warranty. It is offered in the hope that it is"),
    HelpRow("useful; you use it at your own risk."),
    HelpRow(""),
    HelpRow("For questions, fault reports and updates, see README.md in the source. It"),
    HelpRow("also tells how to build Portlux, run its tests and map its serial lines."),
    HelpRow(""),
    HelpRow("Reaching the Alt keys: Portlux takes Alt as Esc before the key, which most"),
    HelpRow("terminals send. In xterm, turn on Meta Sends Escape (Ctrl-left-click menu,"),
    HelpRow("or the resource XTerm*metaSendsEscape: true). In macOS terminals, use"),
    HelpRow("Option as Meta (Terminal: Profiles, Keyboard; iTerm2: Option key as Esc+)."),
    HelpRow("Where Alt-1 to Alt-0 switch tabs, free them in the terminal's shortcuts,"),
    HelpRow("or use the prefix: with PORTLUX_PREFIX=C-t (any Ctrl letter) or --prefix"),
    HelpRow("C-t, Ctrl-T then a letter or digit is that Alt key (Ctrl-T h is Alt-H,"),
    HelpRow("Ctrl-T 1 is Alt-1), Ctrl-T twice types Ctrl-T, and Esc or two seconds"),
    HelpRow("without a key cancel it. The row under the screen names the prefix and"),
    HelpRow("shows when it waits for its key."),
    HelpRow("                       Press any key to exit..."),
};
