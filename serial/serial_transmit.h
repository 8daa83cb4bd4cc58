// Polled transmit: the transmitter's state and one byte out.
#pragma once
#include <cstdint>

bool TransmitterReady(uint8_t port);
void WriteChar(uint8_t byte, uint8_t port);
