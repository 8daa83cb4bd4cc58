// The serial ports of this machine from sysfs and /dev (see the header for
// what is listed and why).
#include "platform/host/serial_port_list.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/host/line_texts.h"

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute; empty when there is none.
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The name a sysfs link leads to (a driver, a bus); empty when no link.
std::string LinkName(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

// `device` and its parents up to, not including, the top of the device tree.
std::vector<fs::path> DeviceAndParents(const fs::path& device, const fs::path& top) {
  std::vector<fs::path> chain;
  const std::string topText = top.string() + "/";
  for (fs::path at = device; at.string().starts_with(topText) && chain.size() < 16;
       at = at.parent_path())
    chain.push_back(at);
  return chain;
}

// The driver bound nearest the tty. Newer kernels put serial-base "port"
// and "ctrl" devices between an on-board port and its real driver.
std::string DriverOf(const std::vector<fs::path>& chain) {
  for (const fs::path& at : chain) {
    if (LinkName(at / "subsystem") == "serial-base") continue;
    std::string driver = LinkName(at / "driver");
    if (!driver.empty()) return driver;
  }
  return "";
}

// A USB device's ids and names: on the first device up the chain that has
// them (the interface and the usb-serial port below it have none).
void AddUsbIdentity(const std::vector<fs::path>& chain, HostSerialPort& port) {
  for (const fs::path& at : chain) {
    const std::string vendorId = Attribute(at / "idVendor");
    if (vendorId.empty()) continue;
    port.usbId = vendorId + ":" + Attribute(at / "idProduct");
    port.vendor = Attribute(at / "manufacturer");
    port.product = Attribute(at / "product");
    return;
  }
}

// A serial-core port answers as hardware when its UART type is known.
bool AnswersAsHardware(const fs::path& tty, const std::string& node, UartTypeProbe probe) {
  const std::string text = Attribute(tty / "type");
  int type = -1;
  if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), type);
  else if (probe) type = probe(node);
  return type > PORT_UNKNOWN;
}

// The port behind `tty` (an entry of class/tty), when it is one to list.
bool ReadPort(const fs::path& tty, const SerialPortRoots& roots, HostSerialPort& port) {
  const std::string name = tty.filename().string();
  std::error_code ec;
  const fs::path device = fs::canonical(tty / "device", ec);
  if (ec) return false;  // a virtual terminal, no hardware behind it
  const fs::path node = fs::path(roots.dev) / name;
  if (!fs::exists(node, ec)) return false;
  const bool serialCore = name.starts_with("ttyS") || fs::exists(tty / "type", ec);
  if (serialCore && !AnswersAsHardware(tty, node.string(), roots.uartType)) return false;

  const fs::path top = fs::weakly_canonical(fs::path(roots.sys) / "devices", ec);
  const std::vector<fs::path> chain = DeviceAndParents(device, top);
  port.device = node.string();
  port.driver = DriverOf(chain);
  AddUsbIdentity(chain, port);
  return true;
}

// Each /dev/serial/by-id link under the port it leads to; a link to a port
// sysfs did not show still names a serial device, so it gets an entry.
void AddByIdLinks(const SerialPortRoots& roots, std::vector<HostSerialPort>& ports) {
  const fs::path folder = fs::path(roots.dev) / "serial" / "by-id";
  std::error_code ec;
  const fs::path devTop = fs::weakly_canonical(roots.dev, ec);
  std::vector<std::string> links;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    links.push_back(entry.path().string());
  std::sort(links.begin(), links.end());
  for (const std::string& link : links) {
    const fs::path target = fs::canonical(link, ec);
    if (ec) continue;  // dangling: the adapter has just gone
    const std::string device = target.parent_path() == devTop
                                   ? (fs::path(roots.dev) / target.filename()).string()
                                   : target.string();
    auto port = std::find_if(ports.begin(), ports.end(),
                             [&](const HostSerialPort& p) { return p.device == device; });
    if (port == ports.end()) {
      ports.push_back(HostSerialPort{.device = device});
      port = ports.end() - 1;
    }
    port->byId.push_back(link);
  }
}

// ttyS2 before ttyS10: the name's text, then the number it ends in.
bool NameOrder(const HostSerialPort& a, const HostSerialPort& b) {
  auto split = [](const std::string& s) {
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    const std::string tail = s.substr(digits);
    return std::pair(s.substr(0, digits), tail.empty() || tail.size() > 9 ? -1 : std::stoi(tail));
  };
  return split(a.device) < split(b.device);
}

}  // namespace

int UartTypeFromIoctl(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  serial_struct info{};
  const int type = ioctl(fd, TIOCGSERIAL, &info) == 0 ? info.type : -1;
  close(fd);
  return type;
}

std::vector<HostSerialPort> ListSerialPorts(const SerialPortRoots& roots) {
  std::vector<HostSerialPort> ports;
  std::error_code ec;
  for (const fs::directory_entry& tty :
       fs::directory_iterator(fs::path(roots.sys) / "class" / "tty", ec)) {
    HostSerialPort port;
    if (ReadPort(tty.path(), roots, port)) ports.push_back(port);
  }
  AddByIdLinks(roots, ports);
  std::sort(ports.begin(), ports.end(), NameOrder);
  return ports;
}

std::string SerialPortListText(const std::vector<HostSerialPort>& ports) {
  if (ports.empty()) return "No serial ports found.\n";
  size_t deviceWidth = 0, driverWidth = 0;
  for (const HostSerialPort& p : ports) {
    deviceWidth = std::max(deviceWidth, EscapedForTerminal(p.device).size());
    driverWidth = std::max(driverWidth, EscapedForTerminal(p.driver).size());
  }
  std::string text;
  for (const HostSerialPort& p : ports) {
    std::string line = EscapedForTerminal(p.device);
    line.resize(deviceWidth + 2, ' ');
    line += EscapedForTerminal(p.driver);
    if (!p.usbId.empty()) {
      line.resize(deviceWidth + 2 + driverWidth + 2, ' ');
      line += EscapedForTerminal(p.usbId);
      for (const std::string* name : {&p.vendor, &p.product})
        if (!name->empty()) line += " " + EscapedForTerminal(*name);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
    for (const std::string& link : p.byId) text += "    " + EscapedForTerminal(link) + "\n";
  }
  return text;
}
