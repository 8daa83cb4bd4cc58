# Wake-ups of an idle portlux: the voluntary context switches of all its
# threads over 10 s, after the start-up dialog and 3 s of settling, with
# COM1 on the line given. A line being retried or watched should cost at
# most one wake-up a second, an idle open line none.
#   python3 bench/idle_wakeups.py LINE build-bench/portlux
# LINE is any COM1 mapping (pty, tcp:127.0.0.1:9, /dev/missing/x, ...), or
# PTYPAIR (the far side of a pty pair held open here) or SESSION (a tty that
# is another session's controlling terminal).
import os, sys, time, glob, fcntl, termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from portlux_on_pty import PortluxOnPty

com1 = sys.argv[1]
binary = sys.argv[2]
if com1 == "SESSION":
    keep_master, keep_slave = os.openpty()
    com1 = os.ttyname(keep_slave)
    holder = os.fork()
    if holder == 0:
        os.setsid(); t = os.open(com1, os.O_RDWR); fcntl.ioctl(t, termios.TIOCSCTTY, 0); time.sleep(30); os._exit(0)
    time.sleep(0.3)
elif com1 == "PTYPAIR":
    keep_master, keep_slave = os.openpty()
    com1 = os.ttyname(keep_slave)
program = PortluxOnPty(binary, com1)
program.pass_startup(3)
pid = program.pid
def switches():
    n = 0
    for st in glob.glob(f"/proc/{pid}/task/*/status"):
        for line in open(st):
            if line.startswith("voluntary_ctxt_switches"): n += int(line.split()[1])
    return n
a = switches(); program.drain(10); b = switches()
# the output read meanwhile is also counted by the drain loop; the screen is static
print(f"{com1}: {b - a} voluntary context switches in 10 s")
program.end()
