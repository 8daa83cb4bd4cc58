#!/usr/bin/env python3
"""Whole-process figures of the file send path: portlux's Alt-T of a 1 MiB
file to a pty line, beside `cat FILE > PTY` of the same file, in one run.

Each round, for each sender:
  - a fresh pty pair is the line; the harness holds its master, reads what is
    sent and writes received traffic the other way the whole time (64 bytes
    every millisecond, about 64 KB/s, dropped when the pty is full);
  - portlux runs in a terminal of its own (an 80 x 26 pty whose output the
    harness drains), COM1 mapped to the line, PORTLUX_LINE_TIMING=off, the
    character delay 0; the start-up dialog is confirmed, then Alt-T and the
    file's name in small letters; the clock starts at Enter;
  - cat writes the file to the line's tty, set raw as portlux sets it.
The time is from the start of the send to the last of the file's bytes
arriving; CPU is the sender's user + system time over the same stretch
(/proc/PID/schedstat for portlux, the child's rusage for cat); writes are
the sender's write() calls over it (syscw of /proc/PID/io: portlux's
count holds its terminal's frames as well).

The file holds no 1Ah byte: the DOS text reader ends a file at one.

  bench/transmit_bench.py PORTLUX_BINARY [REPS]
"""
import fcntl, os, random, statistics, struct, subprocess, sys, tempfile, termios
import threading, time, tty

SIZE = 1 << 20
TIMEOUT = 120.0


def make_file(path):
    data = bytearray(random.Random(20240601).randbytes(SIZE))
    for i, b in enumerate(data):
        if b == 0x1A:
            data[i] = 0x1B
    with open(path, 'wb') as f:
        f.write(data)
    return bytes(data)


class Line:
    """A pty pair as the serial line: the master is the far end."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)
        self.received = 0
        self.last_at = None
        self.stop = False
        self.echoed = 0
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        chunk = bytes(range(0x20, 0x60))
        next_write = time.perf_counter()
        while not self.stop:
            try:
                data = os.read(self.master, 65536)
                if data:
                    self.received += len(data)
                    self.last_at = time.perf_counter()
                    continue
            except BlockingIOError:
                pass
            except OSError:
                time.sleep(0.001)
            now = time.perf_counter()
            if now >= next_write:
                try:
                    self.echoed += os.write(self.master, chunk)
                except OSError:
                    pass
                next_write = now + 0.001
            time.sleep(0.0002)

    def wait_for(self, count, timeout=TIMEOUT):
        deadline = time.perf_counter() + timeout
        while self.received < count:
            if time.perf_counter() > deadline:
                raise RuntimeError(f'only {self.received} of {count} bytes arrived')
            time.sleep(0.001)
        return self.last_at

    def close(self):
        self.stop = True
        self.thread.join()
        os.close(self.master)
        os.close(self.slave)


class Terminal:
    """portlux on a pty of its own; its output is drained and kept for
    finding texts in."""

    def __init__(self, argv, env, cwd):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack('HHHH', 26, 80, 0, 0))
        self.proc = subprocess.Popen(
            argv, stdin=slave, stdout=slave, stderr=slave, env=env, cwd=cwd,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.output = bytearray()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.output += data
                if len(self.output) > (1 << 20):
                    del self.output[:-65536]

    def mark(self):
        with self.lock:
            self.output.clear()

    def wait_text(self, text, timeout=30.0):
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            with self.lock:
                if text.encode() in self.output:
                    return
            time.sleep(0.01)
        raise RuntimeError(f'portlux never showed {text!r}')

    def type(self, keys):
        os.write(self.master, keys.encode('latin-1'))

    def close(self):
        try:
            self.proc.terminate()
            self.proc.wait(timeout=10)
        finally:
            os.close(self.master)
            self.thread.join(timeout=2)


def write_calls(pid):
    try:
        with open(f'/proc/{pid}/io') as f:
            for row in f:
                if row.startswith('syscw:'):
                    return int(row.split()[1])
    except OSError:
        pass
    return 0


def cpu_ns(pid):
    with open(f'/proc/{pid}/schedstat') as f:
        return int(f.read().split()[0])


def run_portlux(binary, folder):
    line = Line()
    env = {'TERM': 'xterm-256color', 'LANG': 'C.UTF-8', 'PATH': '/usr/bin:/bin', 'HOME': folder,
           'PORTLUX_COM1': line.path, 'PORTLUX_COM2': 'none', 'PORTLUX_LINE_TIMING': 'off'}
    term = Terminal([binary], env, folder)
    try:
        term.wait_text('Communications port')
        for _ in range(6):
            term.type('\r')
            time.sleep(0.05)
        term.wait_text('Esc:Exit')
        time.sleep(0.5)
        term.type('\x1bt')
        term.wait_text('Transmit File')
        term.type('data.bin')
        time.sleep(0.2)
        before = line.received
        cpu0 = cpu_ns(term.proc.pid)
        writes0 = write_calls(term.proc.pid)
        t0 = time.perf_counter()
        term.type('\r')
        end = line.wait_for(before + SIZE)
        cpu1 = cpu_ns(term.proc.pid)
        writes = write_calls(term.proc.pid) - writes0
        return end - t0, (cpu1 - cpu0) / 1e9, line.echoed, writes
    finally:
        term.close()
        line.close()


def run_cat(path):
    line = Line()
    try:
        t0 = time.perf_counter()
        with open(line.path, 'wb') as out:
            proc = subprocess.Popen(['cat', path], stdout=out)
            end = line.wait_for(SIZE)
            # Read before the wait reaps it (a zombie's count may read 0).
            writes = write_calls(proc.pid)
            _, status, usage = os.wait4(proc.pid, 0)
        return end - t0, usage.ru_utime + usage.ru_stime, line.echoed, writes
    finally:
        line.close()


def main():
    binary = os.path.abspath(sys.argv[1])
    reps = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    results = {'portlux': [], 'cat': []}
    with tempfile.TemporaryDirectory(prefix='portlux-transmit-') as folder:
        path = os.path.join(folder, 'data.bin')
        make_file(path)
        for rep in range(reps):
            results['portlux'].append(run_portlux(binary, folder))
            results['cat'].append(run_cat(path))
            p, c = results['portlux'][-1], results['cat'][-1]
            print(f'round {rep + 1}: portlux {p[0]:.3f} s {p[1]:.3f} s CPU | cat {c[0]:.3f} s {c[1]:.3f} s CPU',
                  file=sys.stderr)
    med = {k: tuple(statistics.median(r[i] for r in v) for i in range(4)) for k, v in results.items()}
    print(f'# Send path: 1 MiB to a pty, line timing off, no delay ({reps} rounds, medians)')
    print('| sender | time s | CPU s per MiB | MiB/s | writes per MiB | bytes received meanwhile |')
    print('|---|---|---|---|---|---|')
    for k in ('portlux', 'cat'):
        t, c, e, w = med[k]
        print(f'| {k} | {t:.3f} | {c:.3f} | {1 / t:.2f} | {w:.0f} | {e} |')
    print(f'\nratio portlux / cat: time {med["portlux"][0] / med["cat"][0]:.1f}x, '
          f'CPU {med["portlux"][1] / max(med["cat"][1], 1e-6):.1f}x')


if __name__ == '__main__':
    main()
