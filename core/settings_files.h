// The program's two files, and the test that every file use starts with.
//
// The settings file "PORTLUX.CFG" holds ConfigLines [1..6], one per line,
// each ended by CR LF. A macro file holds Macros [1..10] as ten records:
// a count line (the length N in decimal, CR LF) and, when N is at least 1,
// the N characters byte for byte (CR and LF included) and CR LF. Lines are
// read by the text-file layer's rules (CR ends a line, an LF after it is
// skipped, 1Ah ends the file).
//
// Names are counted texts (the length byte, then the characters), as the
// program holds them; at most 80 characters of a name are used.
#pragma once
#include <cstdint>

constexpr const char* kSettingsFileName = "PORTLUX.CFG";
constexpr const char* kDefaultMacroFileName = "PORTLUX.MAC";

// True when the named file could be opened for reading and writing: a file
// that is missing, read-only, a folder or a device counts as absent. Never
// reports an error, never blocks and never changes the file.
bool FileExists(const uint8_t* name);
// True when the named file could be opened for reading: a file to send
// need not be writable, so a read-only file counts too.
bool FileReadable(const uint8_t* name);

// Replaces all ten Macros with the named file's records. A short file
// leaves the macros after its end empty; a count line that is no number
// gives an empty macro. A count above 80 keeps the first 80 characters of
// the record and skips the rest of it, so the next record is read from its
// own line; a negative count is an empty macro with no text line.
void ReadMacroFile(const uint8_t* name);
// Writes the ten Macros to the named file, replacing a file of that name.
// Unlike the other file uses, a failure does not stop the program: the
// operator's macros would go with it. False when the file could not be
// written (a missing or read-only folder, a read-only file, a full disk);
// a file of that name is then as it was.
bool WriteMacroFile(const uint8_t* name);

// ConfigLines [1..6] from "PORTLUX.CFG": at most 80 characters of each line
// are kept; a line missing at the end gives an empty text. Not validated
// here (the parameters dialog does that).
void ReadSettingsFile();
// ConfigLines [1..6] to "PORTLUX.CFG", replacing it.
void WriteSettingsFile();
