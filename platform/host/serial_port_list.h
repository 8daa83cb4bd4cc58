// The serial ports this machine has, as `portlux --list` shows them.
//
// How they are found: every tty in <sys>/class/tty that has a device behind
// it (virtual consoles and ptys have none) and a node in <dev>. The driver
// is the first one bound on the way up from that device, past the
// serial-base bus's "port" and "ctrl" devices that newer kernels put in
// between; USB devices (ttyUSB, ttyACM) add the vendor and product ids and
// names their USB device has in sysfs. The /dev/serial/by-id links name
// their device, so a user finds the same adapter again after a replug.
//
// On-board ports are the exception: the 8250 driver registers ttyS0-ttyS31
// whether a UART is there or not. A serial-core port (a ttyS name, or a
// sysfs "type" attribute) is listed only when it answers as real hardware,
// with a UART type other than PORT_UNKNOWN. The type is read from sysfs
// (the same value TIOCGSERIAL gives) because opening the port to ask would
// raise its DTR and RTS; only where sysfs has no type is the port opened
// and asked with TIOCGSERIAL.
//
// The roots and the TIOCGSERIAL probe are parameters, so tests give a fake
// tree in a scratch folder.
#pragma once
#include <string>
#include <vector>

struct HostSerialPort {
  std::string device;   // the node to give portlux, e.g. "/dev/ttyUSB0"
  std::string driver;   // e.g. "ftdi_sio", "cdc_acm", "serial"; empty when none is bound
  std::string usbId;    // "VVVV:PPPP" for a USB device, else empty
  std::string vendor;   // the USB device's manufacturer and product names,
  std::string product;  //   where sysfs has them
  std::vector<std::string> byId;  // /dev/serial/by-id links that lead to it
};

// The UART type TIOCGSERIAL gives for the device at `path`; -1 when it
// cannot be asked.
using UartTypeProbe = int (*)(const std::string& path);
int UartTypeFromIoctl(const std::string& path);

struct SerialPortRoots {
  std::string dev = "/dev";
  std::string sys = "/sys";
  UartTypeProbe uartType = UartTypeFromIoctl;
};

// The ports, ordered by name (ttyS2 before ttyS10).
std::vector<HostSerialPort> ListSerialPorts(const SerialPortRoots& roots = {});

// One port a line, its by-id links indented under it; texts from sysfs with
// their control bytes escaped. A machine without ports gets a line saying so.
std::string SerialPortListText(const std::vector<HostSerialPort>& ports);
