// The session log: every byte the UARTs take from their host lines into
// RBR and every byte their transmitters hand to a host line, with the time
// it passed the UART, written as text that a person reads and a script
// parses. A line holds one run of bytes in one direction, with no gap over
// kLogGapMicros between them and at most kLogRunBytes:
//
//   2026-12-25T14:20:01.123456 < 48 65 6C 6C 6F 0D 0A  Hello..
//
// the local time of the run's first byte, '<' received or '>' sent, the
// bytes in hex, and the bytes as text with a dot for each control byte.
//
// Lines are gathered in memory and written in large writes: when the
// buffer fills, at the latest kLogFlushMicros after its first line, and as
// soon as the line goes quiet. A log that cannot be written is closed and
// turned off, and says why in SessionLogStatus(); the session goes on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Tested on each byte's path; with the log off it is all the log costs.
extern bool sessionLogOn;

constexpr char kLogReceived = '<';
constexpr char kLogSent = '>';
constexpr uint64_t kLogGapMicros = 10'000;
constexpr size_t kLogRunBytes = 16;
constexpr uint64_t kLogFlushMicros = 250'000;

// Creates (or empties) the log `path`. `wallOffsetMicros` turns the
// clock's microseconds (NowMicros) into microseconds since the epoch.
// A file that cannot be made leaves the log off, with the reason in
// SessionLogStatus().
void SessionLogOpen(const std::string& path, int64_t wallOffsetMicros);
// A byte in `direction` (kLogReceived, kLogSent) at `nowMicros`. A time
// before the last byte's is taken as the last byte's: callers' clocks may
// be a poll old, and the log's times never go backwards.
void SessionLogByte(char direction, uint8_t byte, uint64_t nowMicros);
// Ends a run that has gone quiet and writes what is due.
void SessionLogService(uint64_t nowMicros);
// When SessionLogService has work next without another byte, or UINT64_MAX.
uint64_t SessionLogNextMicros();
// Ends the run, writes all and closes the file; the log is off after it.
void SessionLogClose();
// The crash path: writes the lines already in the buffer, with plain
// system calls only.
void SessionLogEmergencyFlush() noexcept;
// For the status row: empty while all is well, else the log's name and
// why it is off.
std::string SessionLogStatus();

// One line of the log, with its newline.
std::string SessionLogLine(int64_t wallMicros, char direction, const uint8_t* bytes, size_t count);
