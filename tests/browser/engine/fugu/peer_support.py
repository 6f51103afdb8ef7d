"""What the layout peer tests share: their list of failures, the Python http.server they serve
their pages from on 127.0.0.1, and the frames `browse page --out` paints, read back through
Debian's ImageMagick (`convert FILE -depth 8 rgb:-`) as pixels of the page view.

A test runs its body through `run(body, tools)`: the tools it needs are checked first, the
loopback of its network namespace is brought up and the body gets a fresh work folder that goes
afterwards; the result is the test's exit code ("FAIL: ..." lines for each failure)."""
import contextlib
import functools
import http.server
import os
import shutil
import subprocess
import tempfile
import threading

CONVERT = "/usr/bin/convert"
W, H = 176, 208  # the suite's screen

# The types the servers answer by file extension.
TYPES = {".xhtml": "application/xhtml+xml", ".html": "application/xhtml+xml", ".css": "text/css",
         ".png": "image/png", ".gif": "image/gif", ".jpg": "image/jpeg",
         ".wmlc": "application/vnd.wap.wmlc", ".wml": "text/vnd.wap.wml", "": "text/plain"}

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def report():
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures" if failures else "ok")
    return 1 if failures else 0


def run(body, tools=(CONVERT,)):
    """Runs body(work) in a fresh work folder once every tool is there; the exit code."""
    for tool in tools:
        if not os.path.exists(tool):
            print(f"FAIL: {tool} missing (./handset setup installs it)")
            return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        body(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report()


@contextlib.contextmanager
def serve(directory, types=None, paths=None, handler=None):
    """Serves the folder on 127.0.0.1 while the block runs: its base URL ("http://127.0.0.1:N/").
    `types` replaces the extension map; each path asked for is appended to `paths` when given;
    `handler` is a request handler class of the test's own (derived from this one's)."""
    cls = handler or Handler
    attrs = {"extensions_map": types or TYPES, "asked": paths}
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(type("Served", (cls,), attrs), directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/"
    finally:
        server.shutdown()
        server.server_close()


class Handler(http.server.SimpleHTTPRequestHandler):
    """Files of the folder, quietly; the paths asked for noted when the server keeps a list."""
    asked = None

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.asked is not None:
            self.asked.append(self.path)
        super().do_GET()


def read_rgb(path, width=W, height=H):
    """The frame's pixels as 8-bit RGB bytes, or None when ImageMagick reads something else."""
    if not os.path.exists(path):
        return None
    rgb = subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], capture_output=True).stdout
    return rgb if len(rgb) == width * height * 3 else None


def pixel_reader(rgb, origin=(0, 0), width=W):
    """px(x, y): the (r, g, b) at (x, y) from the origin (the page view's corner on the screen)."""
    ox, oy = origin[0], origin[1]

    def px(x, y):
        i = ((y + oy) * width + x + ox) * 3
        return tuple(rgb[i:i + 3])
    return px


def red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def browse_page(browse, url, args=(), timeout=120):
    """Runs `browse page URL ARGS`; the completed process, its exit and sanitizer output checked."""
    out = subprocess.run([browse, "page", url] + list(args), capture_output=True, text=True, timeout=timeout)
    name = url.rsplit("/", 1)[-1]
    check(out.returncode == 0, f"{name}: browse exit {out.returncode}: {out.stderr.strip()[:300]}")
    check("runtime error" not in out.stderr and "AddressSanitizer" not in out.stderr,
          f"{name}: sanitizer: {out.stderr[:300]}")
    return out


def boxes_and_view(stdout):
    """The `T box` lines by kind ({kind: [(x, y, w, h), ...]}) and the `T pageview` rectangle."""
    boxes, view = {}, None
    for line in stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"] and len(f) >= 8:
            boxes.setdefault(int(f[3]), []).append(tuple(int(v) for v in f[4:8]))
        elif f[:2] == ["T", "pageview"]:
            view = tuple(int(v) for v in f[2:6])
    return boxes, view


def shoot(browse, base, name, work, script="frame shot\n"):
    """Lays the page out and paints it (`--boxes --out`, a key script ending in a frame called
    "shot"): its boxes by kind, the page view and a pixel reader of the frame in page
    coordinates; None (a failure noted) when there is no frame."""
    keys = os.path.join(work, "script-" + name)
    with open(keys, "w") as f:
        f.write(script)
    shots = os.path.join(work, "shots-" + name)
    os.mkdir(shots)
    out = browse_page(browse, base + name, ["--boxes", "--out", shots, "--keys", keys])
    boxes, view = boxes_and_view(out.stdout)
    rgb = read_rgb(os.path.join(shots, "shot.png"))
    if not view or rgb is None:
        failures.append(f"{name}: page view {view}, frame {'read' if rgb else 'missing'}, {os.listdir(shots)}")
        return None
    return boxes, view, pixel_reader(rgb, view)


def share(px, x0, x1, y0, y1, test=red):
    """The share of pixels in [x0, x1) x [y0, y1) that pass the test (None for no pixels)."""
    pts = [(x, y) for y in range(y0, y1) for x in range(x0, x1)]
    return sum(1 for p in pts if test(px(*p))) / len(pts) if pts else None
