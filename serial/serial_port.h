// Opening and closing a port (its ring, its vector, its IRQ at the 8259 and
// the UART's registers), its line format and DTR.
#pragma once
#include <cstdint>

void OpenPort(uint8_t port);
void ClosePort(uint8_t port);
void SetLineParams(uint8_t port, double baudRate, int16_t stopBits, int16_t dataBits,
                   uint8_t parity);
void SetDtr(uint8_t port, bool on);
// Tests: the driver's state back to program start.
void SerialDriverReset();
