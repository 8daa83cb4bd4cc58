// The receive side of the serial driver: a ring per port that the receive
// interrupt handler fills, one byte per interrupt, and the main program
// empties with CharReady and ReadChar.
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

bool CharReady(uint8_t port);
uint8_t ReadChar(uint8_t port);

// The receive interrupt handlers of COM1 and COM2.
void RxHandlerCom1();
void RxHandlerCom2();
