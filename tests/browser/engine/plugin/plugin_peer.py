"""What the plug-in peer tests share: the Debian tools they need (kannel's wml_tester, sox,
ImageMagick's convert), a work folder with the decks compiled by wml_tester, a WAV made by sox
and the test service's data, a Python http.server on 127.0.0.1 that serves them and records the
paths asked for, a browse run checked for its exit status and sanitizer reports, the screen
read back in the test service's colour, and the failures collected and reported.

Used by objects_peer_test.py and app_services_peer_test.py (run inside a network namespace of
the test's own)."""
import functools
import http.server
import os
import shutil
import subprocess
import tempfile
import threading

KANNEL = "/usr/lib/kannel/test/wml_tester"
SOX = "/usr/bin/sox"
CONVERT = "/usr/bin/convert"
W, H = 176, 208  # the screen
GREEN = (0, 192, 0)  # the test service's inline view
BOX_BYTES = b"\x01\x02box bytes"  # the test service's data (application/x-test-box)
TYPES = {".wmlc": "application/vnd.wap.wmlc", ".txt": "text/plain", ".box": "application/x-test-box",
         ".wav": "audio/x-wav", ".xhtml": "application/xhtml+xml", "": "text/plain"}

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def report():
    """Prints each failure (or "ok"); the exit status."""
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok")
    return 1 if failures else 0


def screen(png):
    """The PNG's pixels as RGB bytes (empty when it cannot be read or is not the screen's size)."""
    rgb = subprocess.run([CONVERT, png, "-depth", "8", "rgb:-"], capture_output=True).stdout
    return rgb if len(rgb) == W * H * 3 else b""


def is_green(pixel):
    return all(abs(a - b) <= 40 for a, b in zip(pixel, GREEN))


def green_box(png):
    """The bounding box (x0, y0, x1, y1) of the screen's pixels in the service's colour and
    their count; (None, 0) without any."""
    rgb = screen(png)
    pts = [(i % W, i // W) for i in range(len(rgb) // 3) if is_green(rgb[3 * i:3 * i + 3])]
    if not pts:
        return None, 0
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return (min(xs), min(ys), max(xs), max(ys)), len(pts)


def browse(args, what):
    """Runs browse with the arguments; its stdout, checked for exit 0 and no sanitizer report."""
    out = subprocess.run(args, capture_output=True, text=True, timeout=120)
    check(out.returncode == 0, f"{what}: exit {out.returncode}: {out.stderr.strip()[:300]}")
    check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr,
          f"{what}: sanitizer: {out.stderr[:300]}")
    return out.stdout


class Peer:
    """The work folder and the server: `with Peer() as peer:` (None when a tool is missing:
    the test fails, ./handset setup installs them)."""

    def __init__(self):
        self.work = None
        self.server = None
        self.asked = []  # the paths asked for, once per request

    def __enter__(self):
        missing = [t for t in (KANNEL, SOX, CONVERT) if not os.path.exists(t)]
        if missing:
            print(f"FAIL: {missing[0]} missing (./handset setup installs it)")
            return None
        subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
        self.work = tempfile.mkdtemp()
        return self

    def __exit__(self, *exc):
        if self.server:
            self.server.shutdown()
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
        return False

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, data):
        with open(self.path(name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)

    def deck(self, name, wml):
        """NAME.wmlc compiled by wml_tester from the WML text (which appends to an existing
        output, so none is left)."""
        self.write(name + ".wml", wml)
        if os.path.exists(self.path(name + ".wmlc")):
            os.remove(self.path(name + ".wmlc"))
        subprocess.run([KANNEL, "-b", "-f", self.path(name + ".wmlc"), self.path(name + ".wml")],
                       check=True, capture_output=True)

    def wav(self, name):
        """A short sine WAV made by sox."""
        subprocess.run([SOX, "-n", "-r", "8000", "-c", "1", "-b", "16", self.path(name), "synth", "0.2",
                        "sine", "440"], check=True, capture_output=True)

    def serve(self):
        """Serves the work folder; the base URL (http://127.0.0.1:PORT)."""
        asked = self.asked

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = TYPES

            # Counted once per answer (an error answer logs twice through log_message).
            def log_request(self, code="-", size="-"):
                asked.append(self.path)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      functools.partial(Handler, directory=self.work))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return f"http://127.0.0.1:{self.server.server_address[1]}"
