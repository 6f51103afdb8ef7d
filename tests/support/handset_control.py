"""The client side of the running handset's control socket for the boot tests: one command
line out, one answer line back."""
import socket
import threading
import time


def ask(path, line, timeout=15):
    """One command; its answer without the line end, or None when nothing listens (between two
    boots) or the socket fails."""
    try:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(timeout)
        try:
            s.connect(path)
            s.sendall((line + "\n").encode())
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        finally:
            s.close()
        return answer.decode(errors="replace").strip() or None
    except OSError:
        return None


def command(path, line, wait=30, timeout=30):
    """ask(), tried again every 100 ms for up to wait seconds while no handset answers; the
    answer, or "" when none came."""
    deadline = time.monotonic() + wait
    while True:
        answer = ask(path, line, timeout)
        if answer is not None:
            return answer
        if time.monotonic() > deadline:
            return ""
        time.sleep(0.1)


CHARGING_SCREEN = b"charging screen: the power key starts the handset"


class ChargingScreenKey(threading.Thread):
    """Presses the power key once for each charging screen that the handset's log (at logpath)
    shows, so that its start-up goes on: a start with the USB cable in waits at that screen, as
    after a restart with the cable kept in, or when a test plugs it before the start-up got that
    far. presses: how many it pressed."""

    def __init__(self, sock, logpath):
        super().__init__(daemon=True)
        self.sock, self.logpath, self.presses = sock, logpath, 0
        self.done = threading.Event()

    def run(self):
        while not self.done.wait(0.2):
            try:
                screens = open(self.logpath, "rb").read().count(CHARGING_SCREEN)
            except OSError:
                continue
            while self.presses < screens:
                command(self.sock, "key 0xE0AF")
                self.presses += 1

    def stop(self):
        self.done.set()
