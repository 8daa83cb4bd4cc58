// Byte-level access to COM1 (index 0) and COM2 (index 1) through the 8250
// UART and the 8259: interrupt-driven receive into a ring per port, polled
// transmit, line format and DTR.
#pragma once
#include <cstdint>

constexpr uint16_t kRxRingSize = 4096;

// Positions run from 1 to Size; position i is Buffer[i - 1]. Empty when
// ReadIndex == WriteIndex.
struct RxRing {
  uint8_t* Buffer;
  uint16_t Size;
  uint16_t ReadIndex;
  uint16_t WriteIndex;
  bool Open;
};
extern RxRing RxRings[2];

void OpenPort(uint8_t port);
void SetLineParams(uint8_t port, double baudRate, int16_t stopBits, int16_t dataBits,
                   uint8_t parity);
void SetDtr(uint8_t port, bool on);
bool CharReady(uint8_t port);
uint8_t ReadChar(uint8_t port);
bool TransmitterReady(uint8_t port);
void WriteChar(uint8_t byte, uint8_t port);
void ClosePort(uint8_t port);

// The receive interrupt handlers of COM1 and COM2.
void RxHandlerCom1();
void RxHandlerCom2();
// Tests: the driver's state back to program start.
void SerialDriverReset();
