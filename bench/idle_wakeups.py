# Wake-ups of an idle portlux: the voluntary context switches of all its
# threads over 10 s, after the start-up dialog and 3 s of settling, with
# COM1 on the line given. A line being retried or watched should cost at
# most one wake-up a second, an idle open line none.
#   python3 bench/idle_wakeups.py LINE build-bench/portlux
# LINE is any COM1 mapping (pty, tcp:127.0.0.1:9, /dev/missing/x, ...), or
# PTYPAIR (the far side of a pty pair held open here) or SESSION (a tty that
# is another session's controlling terminal).
import os, pty, sys, time, glob, select, fcntl, termios, struct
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
pid, fd = pty.fork()
if pid == 0:
    os.execve(binary, [binary], {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin",
                                 "HOME": "/tmp", "PORTLUX_COM1": com1, "PORTLUX_COM2": "none"})
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 26, 80, 0, 0))
def drain(t):
    end = time.time() + t
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], max(0, end - time.time()))
        if r:
            try: os.read(fd, 65536)
            except OSError: return
time.sleep(0.5); drain(0.5)
for _ in range(6):
    os.write(fd, b"\r"); drain(0.3)
drain(3)
def switches():
    n = 0
    for st in glob.glob(f"/proc/{pid}/task/*/status"):
        for line in open(st):
            if line.startswith("voluntary_ctxt_switches"): n += int(line.split()[1])
    return n
a = switches(); drain(10); b = switches()
# the output read meanwhile is also counted by the drain loop; the screen is static
print(f"{com1}: {b - a} voluntary context switches in 10 s")
os.write(fd, b"\x1b"); drain(0.5)
try: os.kill(pid, 15)
except ProcessLookupError: pass
os.waitpid(pid, 0)
