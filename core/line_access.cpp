/*
 * Passes State.PortIndex to the serial driver, read afresh on each call, so the index must stay
 * the same from OpenLine to CloseLine.
 */
#include "core/line_access.h"

#include "core/program_state.h"
#include "serial/serial_driver.h"

void OpenLine() {
  OpenPort(State.PortIndex);
  SetLineParams(State.PortIndex, State.BaudRate, State.StopBits, State.DataBits, State.Parity);
  SetDtr(State.PortIndex, true);
}

void CloseLine() {
  SetDtr(State.PortIndex, false);
  ClosePort(State.PortIndex);
}

uint8_t ReceiveByte() { return ReadChar(State.PortIndex); }

void SendByte(uint8_t byte) { WriteChar(byte, State.PortIndex); }
