// Inside the serial driver: the constants of COM1 and COM2, the UART
// register offsets and the ring's index rule.
#pragma once
#include <cstdint>

#include "platform/pc/interrupts.h"
#include "serial/serial_receive.h"

// 8250 registers, offset from the UART base.
constexpr uint16_t kUartData = 0;  // RBR (read) / THR (write) / DLL (DLAB set)
constexpr uint16_t kUartIer = 1;   // IER / DLM (DLAB set)
constexpr uint16_t kUartIir = 2;
constexpr uint16_t kUartLcr = 3;
constexpr uint16_t kUartMcr = 4;
constexpr uint16_t kUartLsr = 5;
constexpr uint16_t kUartMsr = 6;
constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint8_t kIirDataAvailable = 0x04;
constexpr uint8_t kLcrDlab = 0x80;
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrOut2 = 0x08;
constexpr uint8_t kLsrThrEmpty = 0x20;

// 8259 ports and the end-of-interrupt command.
constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kPicEndOfInterrupt = 0x20;

struct SerialPortInfo {
  uint16_t base;          // UART base port
  uint8_t irq;            // the 8259 line the UART's OUT2 output drives
  uint8_t vector;         // interrupt vector of the IRQ
  uint8_t picMaskAnd;     // ANDed into the 8259's IMR at open
  uint32_t closePauseMs;  // wait in ClosePort after the IMR is restored
  InterruptHandler handler;
  const char* noMemoryReport;  // what failed when the ring cannot be had
};

// COM1 unmasks IRQ4 and also the timer, keyboard and cascade lines (E8h
// clears bits 0, 1, 2 and 4); COM2 clears IRQ3's bit only. COM2 pauses
// 100 ms at close before its buffer and vector go away.
inline const SerialPortInfo kSerialPorts[2] = {
    {0x3F8, 4, 0x0C, 0xE8, 0, RxHandlerCom1,
     "heap overflow: no memory for the COM1 receive buffer"},
    {0x2F8, 3, 0x0B, 0xF7, 100, RxHandlerCom2,
     "heap overflow: no memory for the COM2 receive buffer"},
};

inline bool ValidPort(uint8_t port) { return port < 2; }

// Both ring indices run 1..Size and wrap from Size to 1.
inline uint16_t AdvanceRingIndex(const RxRing& ring, uint16_t index) {
  return index >= ring.Size ? 1 : static_cast<uint16_t>(index + 1);
}
