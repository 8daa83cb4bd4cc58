// Byte-level access to COM1 (index 0) and COM2 (index 1) through the 8250
// UART and the 8259: interrupt-driven receive into a ring per port, polled
// transmit, line format and DTR. The driver's three parts, for callers that
// use it whole.
#pragma once
#include "serial/serial_port.h"
#include "serial/serial_receive.h"
#include "serial/serial_transmit.h"
