#!/usr/bin/env python3
"""browse fetch against a Python origin that sends coded bodies: gzip (with a file name),
zlib-wrapped and raw deflate bodies arrive decoded as Python's gzip and zlib decode them, a
base64 transfer coding too; a gzip body cut short or with a wrong CRC fails with 20, a 1 GB
bomb of zeros fails with 22 (never a partial body); a page of a type the engine does not take
fails with 21. Runs in the test's network namespace;
usage: fetch_codings_peer_test.py BROWSE."""
import base64
import gzip
import http.server
import io
import os
import subprocess
import sys
import tempfile
import threading
import zlib

BROWSE = sys.argv[1]
TEXT = ("<html><body>" + "".join("caf\u00e9 %d " % i for i in range(4000)) + "</body></html>").encode("latin-1")


def raw_deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def named_gzip(data):
    out = io.BytesIO()
    with gzip.GzipFile(filename="page.html", mode="wb", fileobj=out, mtime=0) as g:
        g.write(data)
    return out.getvalue()


def bomb():
    c = zlib.compressobj(9)
    block = bytes(1 << 20)
    return b"".join(c.compress(block) for _ in range(1024)) + c.flush()


GOOD = named_gzip(TEXT)
BODIES = {
    "/gzip": ({"Content-Encoding": "gzip"}, GOOD),
    "/xgzip": ({"Content-Encoding": "x-gzip"}, gzip.compress(TEXT)),
    "/zlib": ({"Content-Encoding": "deflate"}, zlib.compress(TEXT)),
    "/raw": ({"Content-Encoding": "deflate"}, raw_deflate(TEXT)),
    "/b64": ({"Content-Transfer-Encoding": "base64"}, base64.encodebytes(TEXT)),
    "/cut": ({"Content-Encoding": "gzip"}, GOOD[: len(GOOD) // 2]),
    "/crc": ({"Content-Encoding": "gzip"}, GOOD[:-8] + bytes([GOOD[-8] ^ 1]) + GOOD[-7:]),
    "/bomb": ({"Content-Encoding": "deflate"}, bomb()),
    "/odd": ({"Content-Type": "application/x-unheard-of"}, TEXT),
}


class Origin(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        headers, body = BODIES.get(self.path, ({}, b""))
        self.send_response(200 if self.path in BODIES else 404)
        self.send_header("Content-Type", headers.get("Content-Type", "text/plain; charset=iso-8859-1"))
        for k, v in headers.items():
            if k != "Content-Type":
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 8090), Origin)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    failures = []
    work = tempfile.mkdtemp()
    expect = {
        "/gzip": gzip.decompress(BODIES["/gzip"][1]),
        "/xgzip": gzip.decompress(BODIES["/xgzip"][1]),
        "/zlib": zlib.decompress(BODIES["/zlib"][1]),
        "/raw": zlib.decompress(BODIES["/raw"][1], -15),
        "/b64": base64.decodebytes(BODIES["/b64"][1]),
    }
    for path, body in expect.items():
        out = os.path.join(work, "body")
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([BROWSE, "fetch", "--out", out, "http://127.0.0.1:8090" + path],
                           capture_output=True, timeout=120)
        got = open(out, "rb").read() if os.path.exists(out) else None
        # The consumer sees the decoded body's headers: no coding, no coded length.
        shown = [line for line in r.stdout.decode("latin-1").split("\n")
                 if line.lower().startswith(("header content-encoding", "header content-length"))]
        if shown and path != "/b64":
            failures.append(f"{path}: the consumer saw {shown!r}")
        if r.returncode != 0 or got != body:
            failures.append(f"{path}: exit {r.returncode}, {len(got or b'')} bytes of {len(body)}: "
                            f"{r.stdout[:200]!r} {r.stderr[-200:]!r}")
    for path, code in (("/cut", 20), ("/crc", 20), ("/bomb", 22), ("/odd", 21)):
        out = os.path.join(work, "body")
        if os.path.exists(out):
            os.remove(out)
        r = subprocess.run([BROWSE, "fetch", "--out", out, "http://127.0.0.1:8090" + path],
                           capture_output=True, timeout=120)
        first = r.stdout.decode("latin-1").split("\n")[0]
        wrote = os.path.getsize(out) if os.path.exists(out) else 0
        if r.returncode != 2 or not first.startswith(f"status {code}") or wrote:
            failures.append(f"{path}: exit {r.returncode}, {first!r}, {wrote} bytes written")
    server.shutdown()
    for f in failures:
        print("FAIL", f)
    print("passed" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
