// The serial port list against a fake sysfs and /dev in a scratch folder,
// laid out as the kernel lays them out: a USB adapter (usb-serial port under
// its interface under its USB device), an ACM device, on-board ports behind
// the serial-base bus, phantom 8250 ports, virtual terminals, and
// /dev/serial/by-id links.
#include "platform/host/serial_port_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/line_test_support.h"

namespace {

namespace fs = std::filesystem;

// The TIOCGSERIAL stand-in: ttyS2 answers as a 16550A, nothing else does;
// every port asked is recorded.
std::vector<std::string> probed;
int FakeUartType(const std::string& path) {
  probed.push_back(fs::path(path).filename().string());
  return path.ends_with("/ttyS2") ? 4 : -1;
}

class SerialPortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    root_ = folder_.path();
    roots_ = {root_ + "/dev", root_ + "/sys", FakeUartType};
    probed.clear();
    fs::create_directories(roots_.dev);
    fs::create_directories(roots_.sys + "/class/tty");
  }

  void Write(const std::string& file, const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << text << "\n";
  }
  // A relative link, as sysfs and udev make them.
  void Link(const std::string& link, const std::string& target) {
    fs::create_directories(fs::path(link).parent_path());
    fs::create_directories(target);
    fs::create_directory_symlink(fs::relative(target, fs::path(link).parent_path()), link);
  }
  void Bind(const std::string& device, const std::string& bus, const std::string& driver) {
    Link(device + "/driver", roots_.sys + "/bus/" + bus + "/drivers/" + driver);
    Link(device + "/subsystem", roots_.sys + "/bus/" + bus);
  }
  // A tty in class/tty; `device` empty for a virtual one. `node`: its /dev entry.
  void Tty(const std::string& name, const std::string& device, bool node = true) {
    fs::create_directories(roots_.sys + "/class/tty/" + name);
    if (!device.empty()) Link(roots_.sys + "/class/tty/" + name + "/device", device);
    if (node) Write(roots_.dev + "/" + name, "");
  }
  void UsbDevice(const std::string& device, const std::string& vendorId,
                 const std::string& productId, const std::string& manufacturer,
                 const std::string& product) {
    Write(device + "/idVendor", vendorId);
    Write(device + "/idProduct", productId);
    if (!manufacturer.empty()) Write(device + "/manufacturer", manufacturer);
    if (!product.empty()) Write(device + "/product", product);
  }
  void ByIdLink(const std::string& name, const std::string& tty) {
    fs::create_directories(roots_.dev + "/serial/by-id");
    fs::create_symlink("../../" + tty, roots_.dev + "/serial/by-id/" + name);
  }

  // The machine of most tests.
  void BuildMachine() {
    const std::string usb = roots_.sys + "/devices/pci0000:00/0000:00:14.0/usb1";
    UsbDevice(usb + "/1-1", "0403", "6001", "FTDI", "FT232R USB UART");
    Bind(usb + "/1-1/1-1:1.0", "usb", "ftdi_sio");
    Bind(usb + "/1-1/1-1:1.0/ttyUSB0", "usb-serial", "ftdi_sio");
    Tty("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0");
    UsbDevice(usb + "/1-2", "2341", "0043", "Arduino (www.arduino.cc)", "");  // no product name
    Bind(usb + "/1-2/1-2:1.0", "usb", "cdc_acm");
    Tty("ttyACM0", usb + "/1-2/1-2:1.0");
    // A USB adapter whose node is not in this /dev: nothing to open.
    Bind(usb + "/1-3/1-3:1.0/ttyUSB1", "usb-serial", "pl2303");
    Tty("ttyUSB1", usb + "/1-3/1-3:1.0/ttyUSB1", false);

    // On-board: a real UART behind serial-base "ctrl" and "port" devices,
    // phantoms of the 8250 driver, one more real one and one without a
    // sysfs type that the probe decides.
    const std::string pnp = roots_.sys + "/devices/pnp0/00:01";
    Bind(pnp, "pnp", "serial");
    Bind(pnp + "/00:01:0", "serial-base", "ctrl");
    Bind(pnp + "/00:01:0/00:01:0.0", "serial-base", "port");
    Tty("ttyS0", pnp + "/00:01:0/00:01:0.0");
    Write(roots_.sys + "/class/tty/ttyS0/type", "4");
    const std::string platform = roots_.sys + "/devices/platform/serial8250";
    Bind(platform, "platform", "serial8250");
    Tty("ttyS1", platform);
    Write(roots_.sys + "/class/tty/ttyS1/type", "0");
    Tty("ttyS10", platform);
    Write(roots_.sys + "/class/tty/ttyS10/type", "4");
    Tty("ttyS2", platform);
    Tty("ttyS3", platform);

    // Virtual terminals have no device.
    Tty("tty0", "");
    Tty("console", "");

    ByIdLink("usb-FTDI_FT232R_USB_UART_A1B2-if00-port0", "ttyUSB0");
    ByIdLink("usb-Arduino__www.arduino.cc__0043_7523-if00", "ttyACM0");
    ByIdLink("usb-gone-if00-port0", "ttyUSB9");  // dangling: just unplugged
    Write(roots_.dev + "/ttyUSB5", "");
    ByIdLink("usb-unseen-if00-port0", "ttyUSB5");  // a port sysfs does not show
  }

  ScratchFolder folder_;
  std::string root_;
  SerialPortRoots roots_;
};

TEST_F(SerialPortListTest, ListsTheRealPortsWithDriverIdsAndByIdNames) {
  BuildMachine();
  const std::vector<HostSerialPort> ports = ListSerialPorts(roots_);
  const std::string dev = roots_.dev + "/";
  const std::string byId = roots_.dev + "/serial/by-id/";
  const HostSerialPort expected[] = {
      {dev + "ttyACM0", "cdc_acm", "2341:0043", "Arduino (www.arduino.cc)", "",
       {byId + "usb-Arduino__www.arduino.cc__0043_7523-if00"}},
      {dev + "ttyS0", "serial", "", "", "", {}},
      {dev + "ttyS2", "serial8250", "", "", "", {}},
      {dev + "ttyS10", "serial8250", "", "", "", {}},
      {dev + "ttyUSB0", "ftdi_sio", "0403:6001", "FTDI", "FT232R USB UART",
       {byId + "usb-FTDI_FT232R_USB_UART_A1B2-if00-port0"}},
      {dev + "ttyUSB5", "", "", "", "", {byId + "usb-unseen-if00-port0"}},
  };
  ASSERT_EQ(ports.size(), std::size(expected)) << SerialPortListText(ports);
  for (size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].device, expected[i].device);
    EXPECT_EQ(ports[i].driver, expected[i].driver) << ports[i].device;
    EXPECT_EQ(ports[i].usbId, expected[i].usbId) << ports[i].device;
    EXPECT_EQ(ports[i].vendor, expected[i].vendor) << ports[i].device;
    EXPECT_EQ(ports[i].product, expected[i].product) << ports[i].device;
    EXPECT_EQ(ports[i].byId, expected[i].byId) << ports[i].device;
  }
  // Ports with a sysfs type are not opened; only those without one are asked.
  std::sort(probed.begin(), probed.end());
  EXPECT_EQ(probed, (std::vector<std::string>{"ttyS2", "ttyS3"}));
}

TEST_F(SerialPortListTest, TextAlignsColumnsAndIndentsByIdNames) {
  const std::vector<HostSerialPort> ports = {
      {"/dev/ttyACM0", "cdc_acm", "2341:0043", "Arduino", "", {}},
      {"/dev/ttyS0", "serial", "", "", "", {}},
      {"/dev/ttyUSB0", "ftdi_sio", "0403:6001", "FTDI", "FT232R\x1b[2J", {"/dev/serial/by-id/usb-FTDI-port0"}},
      {"/dev/ttyUSB5", "", "", "", "", {"/dev/serial/by-id/usb-x"}},
  };
  EXPECT_EQ(SerialPortListText(ports),
            "/dev/ttyACM0  cdc_acm   2341:0043 Arduino\n"
            "/dev/ttyS0    serial\n"
            "/dev/ttyUSB0  ftdi_sio  0403:6001 FTDI FT232R\\x1B[2J\n"
            "    /dev/serial/by-id/usb-FTDI-port0\n"
            "/dev/ttyUSB5\n"
            "    /dev/serial/by-id/usb-x\n");
}

TEST_F(SerialPortListTest, AMachineWithoutPortsSaysSo) {
  Tty("tty0", "");
  const std::vector<HostSerialPort> ports = ListSerialPorts(roots_);
  EXPECT_TRUE(ports.empty());
  EXPECT_EQ(SerialPortListText(ports), "No serial ports found.\n");
  // Neither sysfs nor /dev there at all.
  EXPECT_TRUE(ListSerialPorts({root_ + "/none", root_ + "/none", FakeUartType}).empty());
}

}  // namespace
