"""What the browser suite's page peer tests share: their list of failures and its report, the
Debian tools they call (kannel's wml_tester, ImageMagick's convert), a Python http.server on
127.0.0.1 serving a folder by an extension->type map and noting each path asked for, a deck
compiled by wml_tester, a `browse` run checked for its exit status and sanitizer reports, and a
frame read back through ImageMagick (`convert FILE -depth 8 rgb:-`) as RGB bytes.

A test adds this folder to sys.path and imports what it needs; `run(body, tools)` runs its body
in a fresh work folder once the tools are there, with the loopback of the test's own network
namespace up, and gives the test's exit code ("FAIL: ..." for each failure, then "ok" or the
count)."""
import contextlib
import functools
import http.server
import os
import shutil
import subprocess
import tempfile
import threading

KANNEL = "/usr/lib/kannel/test/wml_tester"
CONVERT = "/usr/bin/convert"
W, H = 176, 208  # the suite's screen

# The types the servers answer by file extension ("" for a name without one).
TYPES = {".xhtml": "application/xhtml+xml", ".html": "application/xhtml+xml", ".css": "text/css",
         ".png": "image/png", ".gif": "image/gif", ".jpg": "image/jpeg",
         ".wmlc": "application/vnd.wap.wmlc", ".wml": "text/vnd.wap.wml", ".txt": "text/plain",
         "": "text/plain"}

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def expect(name, cond, detail=""):
    """check() for a named case: the failure reads "NAME: DETAIL"."""
    if not cond:
        failures.append(f"{name}: {detail}")


def report():
    """Prints each failure and "ok" or their count; the exit status."""
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures" if failures else "ok")
    return 1 if failures else 0


def missing(tools):
    """The first of the tools that is not installed (printed as a failure), or None."""
    for tool in tools:
        if not os.path.exists(tool):
            print(f"FAIL: {tool} missing (./handset setup installs it)")
            return tool
    return None


def loopback_up():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)


def run(body, tools=(CONVERT,)):
    """Runs body(work) in a fresh work folder once every tool is there; the exit code."""
    if missing(tools):
        return 1
    loopback_up()
    work = tempfile.mkdtemp()
    try:
        body(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report()


class Handler(http.server.SimpleHTTPRequestHandler):
    """Files of the folder, quietly; each request answered is noted once (its path) when the
    server keeps a list: log_request runs once per answer, an error answer included, whatever
    the method."""
    extensions_map = TYPES
    asked = None

    def log_request(self, code="-", size="-"):
        if self.asked is not None:
            self.asked.append(getattr(self, "path", ""))

    def log_message(self, *args):
        pass


class Server:
    """Serves a folder on 127.0.0.1 from a thread until stop() (or the end of a `with` block);
    `base` is its URL without the last slash. `types` replaces the handler's extension map
    (TYPES, or the own map of a test's handler); each path asked for is appended to `paths`
    when given; `handler` is a request handler class of the test's own (derived from Handler)."""

    def __init__(self, directory, types=None, paths=None, handler=None):
        attrs = {"asked": paths}
        if types:
            attrs["extensions_map"] = types
        cls = type("Served", (handler or Handler,), attrs)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                      functools.partial(cls, directory=directory))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


@contextlib.contextmanager
def serve(directory, types=None, paths=None, handler=None):
    """Serves the folder while the block runs: its base URL ("http://127.0.0.1:N/")."""
    server = Server(directory, types, paths, handler)
    try:
        yield server.base + "/"
    finally:
        server.stop()


def compile_deck(wml, wmlc):
    """Compiles the WML file to WMLC with wml_tester, which appends to an existing output: an
    old one is removed first."""
    if os.path.exists(wmlc):
        os.remove(wmlc)
    subprocess.run([KANNEL, "-b", "-f", wmlc, wml], check=True, capture_output=True)


def deck(work, name, wml):
    """Writes the WML text as NAME.wml in the folder and compiles it to NAME.wmlc; its path."""
    src = os.path.join(work, name + ".wml")
    with open(src, "w") as f:
        f.write(wml)
    compile_deck(src, os.path.join(work, name + ".wmlc"))
    return os.path.join(work, name + ".wmlc")


def read_rgb(path, width=W, height=H):
    """The frame's pixels as 8-bit RGB bytes, or None when ImageMagick reads something else."""
    if not os.path.exists(path):
        return None
    rgb = subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], capture_output=True).stdout
    return rgb if len(rgb) == width * height * 3 else None


def run_browse(args, what, timeout=120, **kw):
    """Runs browse with the arguments (the program first); the completed process, its exit
    status 0 and the absence of sanitizer reports checked under the name `what`."""
    out = subprocess.run(list(args), capture_output=True, text=True, timeout=timeout, **kw)
    check(out.returncode == 0, f"{what}: browse exit {out.returncode}: {out.stderr.strip()[:300]}")
    check("runtime error" not in out.stderr and "AddressSanitizer" not in out.stderr,
          f"{what}: sanitizer: {out.stderr[:300]}")
    return out
