// The serial line through the port that PortIndex selects.
#pragma once
#include <cstdint>

// Opens the port, sets BaudRate, StopBits, DataBits and Parity, raises DTR.
void OpenLine();
// Drops DTR and releases the port.
void CloseLine();
// The next received byte; only after CharReady said one is there.
uint8_t ReceiveByte();
// Sends one byte, waiting for the transmitter.
void SendByte(uint8_t byte);
