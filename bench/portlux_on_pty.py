# portlux started on a pseudo-terminal of 80 x 26 that the bench script
# reads, past its start-up dialog, for the whole-process scripts here.
import fcntl, os, pty, select, struct, termios, time


class PortluxOnPty:
    def __init__(self, binary, com1, env=None, home="/tmp"):
        environment = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": "/usr/bin:/bin",
                       "HOME": home, "PORTLUX_COM1": com1, "PORTLUX_COM2": "none"}
        environment.update(env or {})
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(binary, [binary], environment)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 26, 80, 0, 0))

    # Reads (and drops) what the program writes, for `seconds`.
    def drain(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            r, _, _ = select.select([self.fd], [], [], max(0, end - time.time()))
            if r:
                try: os.read(self.fd, 65536)
                except OSError: return

    # Six Enters confirm the start-up dialog's fields; then `settle` seconds.
    def pass_startup(self, settle):
        time.sleep(0.5); self.drain(0.5)
        for _ in range(6):
            os.write(self.fd, b"\r"); self.drain(0.3)
        self.drain(settle)

    # Esc ends the program; SIGTERM if it is still there.
    def end(self):
        os.write(self.fd, b"\x1b"); self.drain(0.5)
        try: os.kill(self.pid, 15)
        except ProcessLookupError: pass
        try: os.waitpid(self.pid, 0)
        except ChildProcessError: pass
