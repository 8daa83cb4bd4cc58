// COM1 on rfc2217: against the real serial server: Debian's ser2net, started
// here on a free port of the loopback with telnet(rfc2217), serving the pty
// the test holds. The line format entered in the start-up dialog reaches the
// pty's termios at the far side (speed and stop bits; data bits and parity,
// which a pty does not keep, show in the server's answers on the status row
// after Alt-P), every byte value passes both ways, and a server that stops
// and starts again is connected to again with the same settings, the status
// row showing each state.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/e2e/portlux_fixture.h"
#include "tests/support/loopback_listener.h"

namespace {

constexpr const char* kSer2net = "/usr/sbin/ser2net";
constexpr int kStatusRow = 26;

// Whether something listens on 127.0.0.1:`port`, from /proc/net/tcp (a
// probe connection would take the server's one client slot).
bool Listening(int port) {
  std::ifstream in("/proc/net/tcp");
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state;
    fields >> slot >> address >> remote >> state;
    if (address == local && state == "0A") return true;
  }
  return false;
}

// ser2net in the foreground, one connection: telnet with RFC 2217 on
// `port`, the device `device` at 115200n81 until a client sets it.
class Ser2net {
 public:
  Ser2net(std::string folder, int port, std::string device)
      : folder_(std::move(folder)), port_(port), device_(std::move(device)) {}
  ~Ser2net() { Stop(); }

  testing::AssertionResult Start() {
    if (access(kSer2net, X_OK) != 0)
      return testing::AssertionFailure() << kSer2net << " is missing: tools/deps.sh installs ser2net";
    const std::string config = folder_ + "/ser2net.yaml";
    std::ofstream(config) << "connection: &com1\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                          << "  connector: serialdev," << device_ << ",115200n81,local\n";
    const std::string log = folder_ + "/ser2net.log";
    const std::string pidFile = folder_ + "/ser2net.pid";
    pid_ = fork();
    if (pid_ == 0) {
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, 1);
      dup2(out, 2);
      // -n: in the foreground; -u: no UUCP lock files.
      execl(kSer2net, kSer2net, "-n", "-u", "-c", config.c_str(), "-P", pidFile.c_str(), nullptr);
      _exit(127);
    }
    if (pid_ < 0) return testing::AssertionFailure() << "fork failed";
    for (int i = 0; i < 1000 && !Listening(port_); ++i) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return testing::AssertionFailure() << "ser2net ended: " << Log();
      }
      usleep(10'000);
    }
    if (!Listening(port_)) return testing::AssertionFailure() << "ser2net does not listen: " << Log();
    return testing::AssertionSuccess();
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string Log() const {
    std::ifstream in(folder_ + "/ser2net.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string folder_;
  int port_;
  std::string device_;
  pid_t pid_ = -1;
};

class Rfc2217E2e : public PortluxE2e {
 protected:
  void SetUp() override {
    PortluxE2e::SetUp();
    port_ = FreeLoopbackPort();
    ASSERT_GT(port_, 0);
    server_ = std::make_unique<Ser2net>(dir_, port_, line_.SlavePath());
  }
  void TearDown() override {
    server_.reset();
    PortluxE2e::TearDown();
  }

  std::string Mapping() const { return "rfc2217:127.0.0.1:" + std::to_string(port_); }

  // Through the start-up dialog: COM1, 9600 baud, 8 data bits, no parity,
  // 2 stop bits.
  testing::AssertionResult StartAt9600With2StopBits() {
    RunOptions options;
    options.com1 = Mapping();
    testing::AssertionResult started = Start(options);
    if (!started) return started;
    static const struct {
      const char* prompt;  // how the prompt on row 13 + i begins
      const char* entry;
    } kFields[] = {{" Communications port", "\r"}, {" Baud rate", "9600\r"}, {" Number of data bits", "8\r"},
                   {" Data parity", "N\r"},        {" Number of stop bits", "2\r"}, {" Intercharacter", "\r"}};
    for (int i = 0; i < 6; ++i) {
      testing::AssertionResult shown = term_.WaitForText(13 + i, 14, kFields[i].prompt);
      if (!shown) return shown;
      term_.Type(kFields[i].entry);
    }
    return MainScreenDrawn();
  }

  testing::AssertionResult StatusRowHas(const std::string& text) {
    return term_.WaitFor([&] { return term_.ScreenText(kStatusRow).find(text) != std::string::npos; },
                         "\"" + text + "\" on the status row");
  }
  // Connected, the far port set as the dialog said and saying so.
  testing::AssertionResult ConnectedAt9600With2StopBits() {
    return StatusRowHas("COM1 " + Mapping() + " 9600 8N2 DTR connected, far 9600 8N2");
  }
  // The far side's pty: a Linux pty keeps the speed and the stop bits (it
  // forces 8 bits and no parity whatever it is given).
  testing::AssertionResult FarPtyAt9600With2StopBits() {
    return term_.WaitFor(
        [&] {
          const termios t = line_.Termios();
          return cfgetospeed(&t) == B9600 && (t.c_cflag & CSTOPB);
        },
        "the far pty at 9600 baud with 2 stop bits");
  }

  std::string File(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  int port_ = -1;
  std::unique_ptr<Ser2net> server_;
};

TEST_F(Rfc2217E2e, TheDialogsLineFormatReachesTheFarPtyAndEveryBytePassesBothWays) {
  ASSERT_TRUE(server_->Start());
  ASSERT_TRUE(StartAt9600With2StopBits());
  ASSERT_TRUE(ConnectedAt9600With2StopBits()) << server_->Log();
  ASSERT_TRUE(FarPtyAt9600With2StopBits());

  // 00h-FFh from the far side, kept raw in grab mode's capture file.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  term_.Type("\x1bg");  // Alt-G
  ASSERT_TRUE(term_.WaitForText(13, 32, " Capture on"));
  ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys));
  line_.Write(all);
  ASSERT_TRUE(WaitForCount(kInColumn, "  256"));
  EXPECT_TRUE(term_.WaitFor([&] { return term_.ScreenContains("FC FD FE FF "); }, "FFh in the hex area"));
  EXPECT_TRUE(term_.WaitFor([&] { return File("PORTGRAB.TXT") == all; }, "the 256 bytes on disk"))
      << Printable(File("PORTGRAB.TXT"));

  // And to it, by file transmit. The file reader stops at a 1Ah that is not
  // the first byte, so the file starts with it.
  const std::string file = all.substr(0x1A) + all.substr(0, 0x1A);
  std::ofstream(dir_ + "/bytes.bin", std::ios::binary) << file;
  term_.Type("\x1bt");  // Alt-T
  ASSERT_TRUE(term_.WaitForText(12, 2, " File to transmit (ESC to exit): "));
  term_.Type("bytes.bin\r");
  EXPECT_TRUE(term_.WaitFor([&] { return LineReceived().size() >= file.size(); }, "256 bytes at the far pty"));
  EXPECT_EQ(Printable(LineReceived()), Printable(file));
  EXPECT_TRUE(WaitForCount(kOutColumn, "  256"));

  // Data bits and parity, which the pty cannot keep: Alt-P to 7E2, and the
  // server's answers show the far port so.
  term_.Type("\x1bp");
  ASSERT_TRUE(term_.WaitForText(11, 29, " Change Comm Parameters "));
  static const char* const kEntries[] = {"\r", "\r", "7\r", "E\r", "\r", "\r"};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(term_.WaitFor([&] { return term_.CursorAt().first == 13 + i; }, "field " + std::to_string(i + 1)));
    term_.Type(kEntries[i]);
  }
  ASSERT_TRUE(term_.WaitForText(13, 1, kStatusKeys));
  EXPECT_TRUE(StatusRowHas("COM1 " + Mapping() + " 9600 7E2 DTR connected, far 9600 7E2")) << server_->Log();
}

TEST_F(Rfc2217E2e, AServerThatStopsAndStartsAgainGetsTheSameSettings) {
  ASSERT_TRUE(server_->Start());
  ASSERT_TRUE(StartAt9600With2StopBits());
  ASSERT_TRUE(ConnectedAt9600With2StopBits()) << server_->Log();
  ASSERT_TRUE(FarPtyAt9600With2StopBits());

  server_->Stop();
  ASSERT_TRUE(StatusRowHas("COM1 " + Mapping() + " not connected: "));
  // Meanwhile the device is set otherwise, as another user might leave it.
  {
    int fd = open(line_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t = line_.Termios();
    cfsetspeed(&t, B1200);
    t.c_cflag &= ~CSTOPB;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    close(fd);
  }

  ASSERT_TRUE(server_->Start());
  ASSERT_TRUE(ConnectedAt9600With2StopBits()) << server_->Log();
  ASSERT_TRUE(FarPtyAt9600With2StopBits());
  line_.Write("ok");
  EXPECT_TRUE(WaitForCount(kInColumn, "    2"));
  EXPECT_TRUE(term_.WaitForText(2, 3, "ok"));
}

}  // namespace
