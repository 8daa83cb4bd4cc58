// A fresh virtual PC per test, with the driver back at program start, and a
// recorder of port accesses in order.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/pc/clock.h"
#include "platform/pc/port_io.h"
#include "platform/pc/uart8250.h"
#include "serial/serial_driver.h"

// An expected port access; kAnyValue accepts whatever a read returned.
constexpr int kAnyValue = -1;
struct Access {
  bool isWrite;
  uint16_t port;
  int value;
  bool operator==(const Access&) const = default;
};
inline Access In(uint16_t port, int value = kAnyValue) { return {false, port, value}; }
inline Access Out(uint16_t port, int value) { return {true, port, value}; }
inline void PrintTo(const Access& a, std::ostream* os) {
  char text[32];
  if (a.value == kAnyValue)
    std::snprintf(text, sizeof text, "%s %03Xh ??", a.isWrite ? "out" : "in", a.port);
  else
    std::snprintf(text, sizeof text, "%s %03Xh %02Xh", a.isWrite ? "out" : "in", a.port, a.value);
  *os << text;
}

class SerialTest : public ::testing::Test {
 public:
  void SetUp() override { Fresh(); }
  void TearDown() override {
    SetPortTracer(nullptr, nullptr);
    SerialDriverReset();
  }

  void Fresh() {
    SetPortTracer(nullptr, nullptr);
    SerialDriverReset();
    host = &ResetHeadless();
  }

  void StartTrace() {
    trace.clear();
    SetPortTracer(Record, &trace);
  }
  // The accesses since StartTrace; reads whose value the expectation leaves
  // open are blanked so that the lists compare.
  std::vector<Access> StopTrace(const std::vector<Access>& expected = {}) {
    SetPortTracer(nullptr, nullptr);
    std::vector<Access> seen = trace;
    for (size_t i = 0; i < seen.size() && i < expected.size(); ++i)
      if (!seen[i].isWrite && !expected[i].isWrite && expected[i].value == kAnyValue)
        seen[i].value = kAnyValue;
    return seen;
  }

  // The far end sends `bytes`; the untimed line gives one byte per poll
  // point, and each wait is one.
  void Receive(int index, const std::string& bytes) {
    host->lines[index].Give(bytes);
    for (size_t i = 0; i < bytes.size(); ++i) WaitMillis(1);
  }

  // Every byte the ring holds now, without waiting.
  static std::string TakeReady(uint8_t port) {
    std::string got;
    while (CharReady(port)) got.push_back(static_cast<char>(ReadChar(port)));
    return got;
  }

  // The program's open sequence at 1200 baud, 8N1, DTR on.
  void OpenLine(uint8_t port) {
    OpenPort(port);
    SetLineParams(port, 1200, 1, 8, 0);
    SetDtr(port, true);
  }

  static void Record(void* context, const PortAccess& access) {
    static_cast<std::vector<Access>*>(context)->push_back(
        {access.isWrite, access.port, access.value});
  }

  HeadlessHost* host = nullptr;
  std::vector<Access> trace;
};
