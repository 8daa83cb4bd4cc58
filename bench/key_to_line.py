# One key typed to an idle portlux: the time from its write on the
# program's terminal to its byte read at the far end of the line (a pty
# pair held here, timing off). Two or more binaries run side by side and
# are typed to in turn, so that the machine's noise falls on all alike.
#   python3 bench/key_to_line.py BINARY [BINARY ...] [--keys N]
import os, select, statistics, sys, tempfile, time, tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from portlux_on_pty import PortluxOnPty

args = sys.argv[1:]
count = 40
if "--keys" in args:
    i = args.index("--keys")
    count = int(args[i + 1])
    del args[i:i + 2]
binaries = [os.path.abspath(a) for a in args]

runs = []
for binary in binaries:
    master, slave = os.openpty()
    tty.setraw(slave)
    home = tempfile.mkdtemp(prefix="portlux-key-")
    program = PortluxOnPty(binary, os.ttyname(slave), home=home, env={"PORTLUX_LINE_TIMING": "off"})
    runs.append((binary, master, slave, program, []))
for _, _, _, program, _ in runs:
    program.pass_startup(2)

for i in range(count):
    for binary, master, _, program, times in runs:
        program.drain(0.1 + (i % 5) * 0.02)  # idle: asleep when the key comes
        t = time.monotonic_ns()
        os.write(program.fd, b"k")
        r, _, _ = select.select([master], [], [], 1.0)
        if r and os.read(master, 64):
            times.append((time.monotonic_ns() - t) / 1000)

for binary, master, slave, program, times in runs:
    program.end()
    os.close(master)
    os.close(slave)
    if times:
        print(f"{binary}: median {statistics.median(times):.0f} us, min {min(times):.0f}, "
              f"max {max(times):.0f} ({len(times)} of {count} keys)")
    else:
        print(f"{binary}: no key arrived")
