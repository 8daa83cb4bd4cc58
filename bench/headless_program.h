// The program on the headless host past its start-up dialog, with line
// timing off, for the benchmarks that feed it received bytes.
#pragma once
#include "core/program_state.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/uart8250.h"
#include "program/main_loop.h"
#include "serial/serial_driver.h"

inline HeadlessHost& EnterProgramForTraffic() {
  SerialDriverReset();
  HeadlessHost& host = ResetHeadless();
  UartSetLineTiming(false);
  ::State = ProgramState{};
  host.Type("\r\r\r\r\r\r");  // the start-up dialog's six fields confirmed
  EnterProgram();
  return host;
}
