# One byte to an idle portlux, timed inside the process: from the wake of
# its sleep (the ppoll that returned with the line readable) to the write
# of the frame that shows the byte, and from the byte's write on the line
# to the first byte of that frame read from the program's terminal. Both
# without a terminal emulator or relay in between, so what is measured is
# the program's own part of the latency that ../shared/bench/peers sees.
#   python3 bench/wake_to_write.py build-bench/portlux [BYTES]
# A preloaded shim (compiled here with cc) notes the times; the line is a
# pty pair held here, the program's terminal another, 80 x 26.
import os, sys, time, select, statistics, subprocess, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from portlux_on_pty import PortluxOnPty

binary = os.path.abspath(sys.argv[1])
count = int(sys.argv[2]) if len(sys.argv) > 2 else 40

SHIM = r'''
#define _GNU_SOURCE
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
static ssize_t (*real_write)(int, const void*, size_t);
static int (*real_ppoll)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
static FILE* log_file;
static unsigned long long woke;
static unsigned long long now(void) {
  struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000ull + t.tv_nsec;
}
/* A sleep is a ppoll with no timeout or a timeout; the zero-timeout looks
   at the keyboard are not. */
int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
  if (!real_ppoll) real_ppoll = dlsym(RTLD_NEXT, "ppoll");
  int ready = real_ppoll(fds, n, timeout, mask);
  if (ready > 0 && (timeout == NULL || timeout->tv_sec || timeout->tv_nsec)) woke = now();
  return ready;
}
ssize_t write(int fd, const void* bytes, size_t n) {
  if (!real_write) real_write = dlsym(RTLD_NEXT, "write");
  if (fd == 1 && woke) {
    if (!log_file) log_file = fopen(getenv("WAKE_LOG"), "a");
    if (log_file) { fprintf(log_file, "%llu %llu\n", woke, now()); fflush(log_file); }
    woke = 0;
  }
  return real_write(fd, bytes, n);
}
'''

work = tempfile.mkdtemp(prefix="portlux-wake-")
shim_c, shim_so, wake_log = (os.path.join(work, n) for n in ("shim.c", "shim.so", "wake.log"))
open(shim_c, "w").write(SHIM)
subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", shim_so, shim_c, "-ldl"], check=True)

line_master, line_slave = os.openpty()
com1 = os.ttyname(line_slave)
program = PortluxOnPty(binary, com1, home=work,
                       env={"PORTLUX_LINE_TIMING": "off", "LD_PRELOAD": shim_so, "WAKE_LOG": wake_log})
fd = program.fd
program.pass_startup(2)  # the line opened, the screen settled
open(wake_log, "w").close()

sent, seen = [], []
for i in range(count):
    program.drain(0.1 + (i % 5) * 0.02)
    t = time.monotonic_ns()
    os.write(line_master, b"A")
    r, _, _ = select.select([fd], [], [], 1.0)
    if r:
        seen.append((time.monotonic_ns() - t) / 1000)
        sent.append(t)
    program.drain(0.05)

program.end()

wakes = [tuple(map(int, l.split())) for l in open(wake_log)]
inside = []
for t in sent:  # the first wake after each byte, within 100 ms
    later = [w for w in wakes if 0 < w[0] - t < 100_000_000]
    if later: inside.append((later[0][1] - later[0][0]) / 1000)

def line(name, values):
    if not values: return f"{name}: none"
    return (f"{name}: median {statistics.median(values):.0f} us, min {min(values):.0f}, "
            f"max {max(values):.0f} ({len(values)} bytes)")
print(line("wake to frame write", inside))
print(line("byte on the line to frame read", seen))
