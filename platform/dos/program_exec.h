// DOS load-and-execute and the program's environment block.
//
// The environment block is the host process's environment laid out as DOS
// lays it out: "NAME=value" texts, each ended by a 00h byte, the block ended
// by an empty text (a second 00h). DOS always defines COMSPEC; so when the
// process environment names none, the platform puts one first that names
// the user's shell. The child gets the same entries.
//
// ExecProgram takes the path as a DOS name, found as the file layer finds
// its files: `\` separates folders, a drive letter is dropped and each part
// that does not exist as spelled is looked up ignoring case, so a path
// folded to capitals ("/BIN/SH") still finds its file. There is no search
// along PATH. The user's terminal is handed to the child in its normal mode
// with the screen's text up to the cursor written on it, so the child's
// first output follows what the program last showed; when the child has
// ended the terminal is taken back and drawn again from video memory, at
// whatever size it has by then.
#pragma once
#include <cstdint>

// DOS error codes of load-and-execute.
constexpr uint16_t kExecInvalidFunction = 1;  // this host cannot run programs
constexpr uint16_t kExecFileNotFound = 2;
constexpr uint16_t kExecPathNotFound = 3;
constexpr uint16_t kExecAccessDenied = 5;
constexpr uint16_t kExecNoMemory = 8;
constexpr uint16_t kExecBadEnvironment = 10;
constexpr uint16_t kExecBadFormat = 11;

// The command line is cut to this many characters, as DOS does.
constexpr int kExecCommandLineMax = 126;

// The block: valid until the next call.
const uint8_t* EnvironmentBlock();

// Runs the program `path` names with `commandLine` (both counted texts:
// the length byte, then the characters; the command line's words become
// the child's arguments) and waits for it to end. 0 when the child was
// started and ran (its own exit code is not kept); otherwise the DOS code
// of what kept it from starting, and then the terminal was not handed over
// or is back as it was.
uint16_t ExecProgram(const uint8_t* path, const uint8_t* commandLine);
