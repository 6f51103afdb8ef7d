"""What the plug-in peer tests keep of their own on top of the suite's shared page peer module
(tests/support/page_peer.py: failures, the http.server, the deck compiled by wml_tester, the
browse run and the frame read-back): the WAV made by Debian's sox and the test service's data
in a work folder, the types they are served with, and the screen read back in the test
service's colour.

Used by objects_peer_test.py and app_services_peer_test.py (run inside a network namespace of
the test's own)."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import (CONVERT, H, KANNEL, TYPES, W, Server, check, deck, failures,  # noqa: E402,F401
                       loopback_up, missing, read_rgb, report, run_browse)

SOX = "/usr/bin/sox"
GREEN = (0, 192, 0)  # the test service's inline view
BOX_BYTES = b"\x01\x02box bytes"  # the test service's data (application/x-test-box)
PLUGIN_TYPES = dict(TYPES, **{".box": "application/x-test-box", ".wav": "audio/x-wav"})


def screen(png):
    """The PNG's pixels as RGB bytes (empty when it cannot be read or is not the screen's size)."""
    return read_rgb(png) or b""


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
    return run_browse(args, what).stdout


class Peer:
    """The work folder and the server: `with Peer() as peer:` (None when a tool is missing:
    the test fails, ./handset setup installs them)."""

    def __init__(self):
        self.work = None
        self.server = None
        self.asked = []  # the paths asked for, once per request

    def __enter__(self):
        if missing((KANNEL, SOX, CONVERT)):
            return None
        loopback_up()
        self.work = tempfile.mkdtemp()
        return self

    def __exit__(self, *exc):
        if self.server:
            self.server.stop()
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
        return False

    def path(self, name):
        return os.path.join(self.work, name)

    def write(self, name, data):
        with open(self.path(name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)

    def deck(self, name, wml):
        """NAME.wmlc compiled by wml_tester from the WML text."""
        deck(self.work, name, wml)

    def wav(self, name):
        """A short sine WAV made by sox."""
        subprocess.run([SOX, "-n", "-r", "8000", "-c", "1", "-b", "16", self.path(name), "synth", "0.2",
                        "sine", "440"], check=True, capture_output=True)

    def serve(self):
        """Serves the work folder; the base URL (http://127.0.0.1:PORT)."""
        self.server = Server(self.work, PLUGIN_TYPES, self.asked)
        return self.server.base
