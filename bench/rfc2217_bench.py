#!/usr/bin/env python3
"""Whole-process figures of a remote serial port: 1 MiB received by portlux
through ser2net, COM1 as rfc2217: (telnet(rfc2217) at the server) beside
tcp: (raw tcp at the server), in one run.

Each round, for each mode:
  - a fresh pty pair is the serial device; the harness holds its master and
    is the far end;
  - ser2net (Debian's) runs in the foreground on a free port of 127.0.0.1,
    serving the pty's slave;
  - portlux runs in a terminal of its own (an 80 x 26 pty whose output the
    harness drains), COM1 mapped to the server, PORTLUX_LINE_TIMING=off; the
    start-up dialog is confirmed, and the status row must say connected;
  - idle: 5 s with nothing arriving; CPU and voluntary context switches
    (wakeups) of portlux and of ser2net;
  - throughput: 1 MiB of seeded random bytes written to the master as fast
    as the pty takes them. The phase ends when ser2net has read them all and
    portlux has used no CPU for 0.5 s; CPU is each process's schedstat time
    over the phase, `s` the time to portlux's last CPU use.

  bench/rfc2217_bench.py PORTLUX_BINARY [REPS]
"""
import fcntl, os, random, shutil, socket, statistics, struct, subprocess, sys, tempfile
import termios, threading, time, tty

SIZE = 1 << 20
IDLE = 5.0
TIMEOUT = 120.0
SER2NET = '/usr/sbin/ser2net'
ACCEPTERS = {'rfc2217': 'telnet(rfc2217),tcp', 'tcp': 'tcp'}


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def listening(port):
    local = f'0100007F:{port:04X}'
    with open('/proc/net/tcp') as f:
        return any(l.split()[1] == local and l.split()[3] == '0A' for l in list(f)[1:])


def proc_figures(pid):
    """CPU ns and voluntary context switches over all threads, and rchar."""
    ns = vcsw = 0
    for tid in os.listdir(f'/proc/{pid}/task'):
        try:
            with open(f'/proc/{pid}/task/{tid}/schedstat') as f:
                ns += int(f.read().split()[0])
            with open(f'/proc/{pid}/task/{tid}/status') as f:
                vcsw += next(int(l.split()[1]) for l in f if l.startswith('voluntary_ctxt_switches'))
        except OSError:
            pass
    with open(f'/proc/{pid}/io') as f:
        rchar = int(f.readline().split()[1])
    return ns, vcsw, rchar


class Screen:
    """portlux on a pty of its own: its output drained, the tail kept."""

    def __init__(self, argv, env, cwd):
        self.fd, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 26, 80, 0, 0))
        self.proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd,
                                     start_new_session=True,
                                     preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.tail = b''
        self.lock = threading.Lock()
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.tail = (self.tail + data)[-65536:]

    def expect(self, text, timeout=30.0):
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            with self.lock:
                if text.encode() in self.tail:
                    return
            time.sleep(0.01)
        raise RuntimeError(f'portlux never showed {text!r}')

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        os.close(self.fd)


def start_ser2net(folder, mode, port, device):
    config = os.path.join(folder, f'ser2net-{mode}.yaml')
    with open(config, 'w') as f:
        f.write(f'connection: &com1\n  accepter: {ACCEPTERS[mode]},127.0.0.1,{port}\n'
                f'  connector: serialdev,{device},115200n81,local\n')
    proc = subprocess.Popen([SER2NET, '-n', '-u', '-c', config, '-P', config + '.pid'],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.perf_counter() + 10
    while not listening(port):
        if time.perf_counter() > deadline or proc.poll() is not None:
            raise RuntimeError('ser2net does not listen')
        time.sleep(0.01)
    return proc


def receive(master, data, portlux, ser2net):
    """Writes `data` to the device; returns (s, portlux CPU s, ser2net CPU s)."""
    p0, s0 = proc_figures(portlux), proc_figures(ser2net)
    t0 = time.perf_counter()
    written = threading.Event()

    def write():
        view, off = memoryview(data), 0
        while off < len(view):
            off += os.write(master, view[off:off + 65536])
        written.set()

    threading.Thread(target=write, daemon=True).start()
    last_ns, last_t = p0[0], t0
    while True:
        time.sleep(0.002)
        now = time.perf_counter()
        ns = proc_figures(portlux)[0]
        if ns != last_ns:
            last_ns, last_t = ns, now
        done = written.is_set() and proc_figures(ser2net)[2] - s0[2] >= len(data)
        if done and now - last_t > 0.5:
            break
        if now - t0 > TIMEOUT:
            raise RuntimeError('1 MiB never went through')
    p1, s1 = proc_figures(portlux), proc_figures(ser2net)
    return last_t - t0, (p1[0] - p0[0]) / 1e9, (s1[0] - s0[0]) / 1e9


def run(binary, folder, mode, data):
    master, slave = os.openpty()
    tty.setraw(slave)
    port = free_port()
    server = start_ser2net(folder, mode, port, os.ttyname(slave))
    env = {'TERM': 'xterm-256color', 'LANG': 'C.UTF-8', 'PATH': '/usr/bin:/bin', 'HOME': folder,
           'PORTLUX_COM1': f'{mode}:127.0.0.1:{port}', 'PORTLUX_COM2': 'none',
           'PORTLUX_LINE_TIMING': 'off'}
    screen = Screen([binary], env, folder)
    try:
        screen.expect('Communications port')
        for _ in range(6):
            os.write(screen.fd, b'\r')
            time.sleep(0.05)
        screen.expect('connected, far' if mode == 'rfc2217' else ' connected')
        time.sleep(1.0)
        p0, s0 = proc_figures(screen.proc.pid), proc_figures(server.pid)
        time.sleep(IDLE)
        p1, s1 = proc_figures(screen.proc.pid), proc_figures(server.pid)
        idle = (p1[1] - p0[1], s1[1] - s0[1])
        return receive(master, data, screen.proc.pid, server.pid) + idle
    finally:
        screen.close()
        server.terminate()
        server.wait(timeout=10)
        os.close(master)
        os.close(slave)


def main():
    if not shutil.which(SER2NET):
        sys.exit(f'{SER2NET} is missing: apt-get install ser2net')
    binary = os.path.abspath(sys.argv[1])
    reps = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    data = random.Random(20240601).randbytes(SIZE)
    results = {mode: [] for mode in ACCEPTERS}
    with tempfile.TemporaryDirectory(prefix='portlux-rfc2217-') as folder:
        for rep in range(reps):
            for mode in ACCEPTERS:
                r = run(binary, folder, mode, data)
                results[mode].append(r)
                print(f'round {rep + 1} {mode}: {r[0]:.3f} s, portlux {r[1]:.3f} s CPU, '
                      f'ser2net {r[2]:.3f} s CPU, idle wakeups {r[3]} / {r[4]}', file=sys.stderr)
    print(f'# 1 MiB received through ser2net, line timing off ({reps} rounds, medians)')
    print('| COM1 | s | portlux CPU s per MiB | ser2net CPU s per MiB | idle wakeups in 5 s: portlux | ser2net |')
    print('|---|---|---|---|---|---|')
    med = {m: [statistics.median(r[i] for r in v) for i in range(5)] for m, v in results.items()}
    for mode, m in med.items():
        print(f'| {mode}: | {m[0]:.3f} | {m[1]:.3f} | {m[2]:.3f} | {m[3]:g} | {m[4]:g} |')
    print(f'\nratio rfc2217: / tcp: portlux CPU {med["rfc2217"][1] / max(med["tcp"][1], 1e-6):.2f}x')


if __name__ == '__main__':
    main()
