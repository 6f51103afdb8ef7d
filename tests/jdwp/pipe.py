"""What the debugger tests share: a process in a session of its own whose output is read as it
comes, and which its end kills with everything it started."""
import os
import signal
import subprocess
import time


class Pipe:
    """A process whose output is read as it comes."""

    def __init__(self, args, stdin=True):
        # In a session of its own: jrun runs the handset in a child process, which goes too.
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE if stdin else None,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.text = b""

    def read(self):
        """All it printed so far (after end, what it printed until then)."""
        if self.proc.stdout.closed:
            return self.text.decode("utf-8", "replace")
        while True:
            try:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
            except BlockingIOError:
                break
            if not chunk:
                break
            self.text += chunk
        return self.text.decode("utf-8", "replace")

    def wait_for(self, text, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if text in self.read():
                return True
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        return text in self.read()

    def end(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()
        self.read()
        for f in (self.proc.stdin, self.proc.stdout):
            try:
                if f:
                    f.close()
            except OSError:
                pass
