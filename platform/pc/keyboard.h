// The keyboard as the program sees it: a queue of PC key bytes. A plain key
// is its character byte; an extended key (Alt, function and cursor keys) is
// 00h followed by its scan code on the next read.
#pragma once
#include <cstdint>

// The PC's key vocabulary, named here once for every part of the program.
// A key as one 16-bit code: a character key gives its byte, an extended key
// (read as kExtendedKey and then its scan code) gives 256 + the scan code.
using KeyCode = uint16_t;
constexpr uint8_t kExtendedKey = 0x00;  // the byte before an extended key's code
constexpr KeyCode kExtendedKeyBase = 256;
constexpr KeyCode ExtendedKeyCode(uint8_t scan) { return static_cast<KeyCode>(kExtendedKeyBase + scan); }

constexpr KeyCode kKeyCtrlA = 0x01;  // Home in a field
constexpr KeyCode kKeyCtrlD = 0x04;  // Right
constexpr KeyCode kKeyCtrlF = 0x06;  // End
constexpr KeyCode kKeyCtrlG = 0x07;  // Del
constexpr KeyCode kKeyBackspace = 0x08;
constexpr KeyCode kKeyTab = 0x09;
constexpr KeyCode kKeyEnter = 0x0D;
constexpr KeyCode kKeyCtrlS = 0x13;  // Left
constexpr KeyCode kKeyEsc = 0x1B;
constexpr KeyCode kKeyCtrlBackspace = 0x7F;

// Scan codes of extended keys.
constexpr uint8_t kScanCtrlAt = 0x03;  // Ctrl-@ and Ctrl-2: the PC's NUL key
constexpr uint8_t kScanShiftTab = 0x0F;
constexpr uint8_t kScanAltQ = 0x10;  // no command; the vt keys' exit key
constexpr uint8_t kScanAltE = 0x12;
constexpr uint8_t kScanAltT = 0x14;
constexpr uint8_t kScanAltI = 0x17;
constexpr uint8_t kScanAltP = 0x19;
constexpr uint8_t kScanAltD = 0x20;
constexpr uint8_t kScanAltF = 0x21;
constexpr uint8_t kScanAltG = 0x22;
constexpr uint8_t kScanAltH = 0x23;
constexpr uint8_t kScanAltX = 0x2D;
constexpr uint8_t kScanAltC = 0x2E;
constexpr uint8_t kScanAltM = 0x32;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanIns = 0x52;
constexpr uint8_t kScanDel = 0x53;
constexpr uint8_t kScanCtrlLeft = 0x73;
constexpr uint8_t kScanCtrlRight = 0x74;
constexpr uint8_t kScanCtrlEnd = 0x75;
constexpr uint8_t kScanAlt1 = 0x78;  // Alt-1 .. Alt-9, then Alt-0, in a row
constexpr uint8_t kScanAlt0 = 0x81;

constexpr KeyCode kKeyShiftTab = ExtendedKeyCode(kScanShiftTab);
constexpr KeyCode kKeyHome = ExtendedKeyCode(kScanHome);
constexpr KeyCode kKeyUp = ExtendedKeyCode(kScanUp);
constexpr KeyCode kKeyLeft = ExtendedKeyCode(kScanLeft);
constexpr KeyCode kKeyRight = ExtendedKeyCode(kScanRight);
constexpr KeyCode kKeyEnd = ExtendedKeyCode(kScanEnd);
constexpr KeyCode kKeyDown = ExtendedKeyCode(kScanDown);
constexpr KeyCode kKeyIns = ExtendedKeyCode(kScanIns);
constexpr KeyCode kKeyDel = ExtendedKeyCode(kScanDel);
constexpr KeyCode kKeyCtrlLeft = ExtendedKeyCode(kScanCtrlLeft);
constexpr KeyCode kKeyCtrlRight = ExtendedKeyCode(kScanCtrlRight);
constexpr KeyCode kKeyCtrlEnd = ExtendedKeyCode(kScanCtrlEnd);

// True when a key byte can be read. Never blocks for long: when it has been
// asked repeatedly and nothing at all happened in between (no key, no IRQ,
// no screen write, no port output), the program is idle and the platform
// sleeps until the terminal, a line or a timer needs it.
bool KeyAvailable();
// Waits for the next key byte; interrupts are served meanwhile.
uint8_t ReadKeyByte();
// With the vt keys (--keys vt) Esc is a key for the line, typed like any
// other, and the program's own Esc (ending it, stopping a transmission) is
// Alt-Q, handed over as its extended code. In the PC mode Esc is the
// program's and Alt-Q a key like the others.
bool EscGoesToTheLine();
// Drops all queued key bytes (Ctrl-Break empties the queue).
void FlushKeys();
// Exit code of a program stopped by Ctrl-Break: 128 + SIGINT, what a shell
// reports for a program interrupted from the keyboard.
constexpr int kBreakExitCode = 130;

// Ctrl-Break (SIGINT, SIGTERM, SIGHUP on the host) was noted.
bool BreakPending();
void ClearBreak();
// Signal-safe: only sets the flag that BreakPending reads.
void NoteBreakFromSignal();
