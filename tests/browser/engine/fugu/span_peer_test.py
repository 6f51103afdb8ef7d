#!/usr/bin/env python3
"""An inline background over two lines, painted by browse page --out and read back by ImageMagick.

A Python http.server on 127.0.0.1 serves an XHTML page whose paragraph holds a red span long
enough to wrap. `browse page --boxes --out` lays it out and paints its frame; Debian's
ImageMagick (`convert ... rgb:-`) reads the frame back. On the span's first row the red starts
where the span starts (none left of it), its second row is red from the line's left edge, and
the text after the span on that row is not red. A single-row span is red over its own box only.
A span whose first word goes on to the next line is red from that line's left edge, none of
it on the line it opened at; one that a break inside it ends is red up to its text's end
(FreeType's width of the body font, text_metrics.py), not to the right edge.

usage: span_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

import text_metrics

BROWSE = sys.argv[1]
CONVERT = "/usr/bin/convert"
W, H = 176, 208
PAGE = ('<?xml version="1.0"?><!DOCTYPE html PUBLIC "-//W3C//DTD XHTML Basic 1.0//EN" '
        '"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd">'
        '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>s</title>'
        '<style>span { background-color: #ff0000 } body { background-color: #ffffff }</style></head>'
        '<body><p>{before}<span>{words}</span>{after}</p></body></html>')

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def paint(base, name, work):
    """The span's box (page coordinates), the page view's origin and a pixel reader."""
    script = os.path.join(work, "script")
    with open(script, "w") as f:
        f.write("frame shot\n")
    shots = os.path.join(work, "shots-" + name)
    os.mkdir(shots)
    out = subprocess.run([BROWSE, "page", base + name, "--boxes", "--out", shots, "--keys", script],
                         capture_output=True, text=True, timeout=120)
    check(out.returncode == 0, f"{name}: browse exit {out.returncode}: {out.stderr.strip()[:300]}")
    check("runtime error" not in out.stderr and "AddressSanitizer" not in out.stderr,
          f"{name}: sanitizer: {out.stderr[:300]}")
    span, view, after = None, None, None
    for line in out.stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"] and f[3] == "21":
            span = tuple(int(v) for v in f[4:8])
        elif f[:2] == ["T", "pageview"]:
            view = tuple(int(v) for v in f[2:6])
    shot = os.path.join(shots, "shot.png")
    if not span or not view or not os.path.exists(shot):
        failures.append(f"{name}: span {span}, page view {view}, {os.listdir(shots)}")
        return None
    rgb = subprocess.run([CONVERT, shot, "-depth", "8", "rgb:-"], capture_output=True).stdout
    if len(rgb) != W * H * 3:
        failures.append(f"{name}: {len(rgb)} bytes of RGB")
        return None
    def px(x, y):
        x, y = x + view[0], y + view[1]
        i = (y * W + x) * 3
        return tuple(rgb[i:i + 3])
    return span, px


def share(px, x0, x1, y0, y1):
    pts = [(x, y) for y in range(y0, y1) for x in range(x0, x1)]
    return sum(1 for p in pts if red(px(*p))) / len(pts) if pts else None


def main():
    if not os.path.exists(CONVERT):
        print(f"FAIL: {CONVERT} missing (./handset setup installs it)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        long_words = "bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq"
        for name, before, words, after in (("long.xhtml", "aaaa aaaa ", long_words, " zz"),
                                           ("short.xhtml", "aaaa aaaa ", "bb", " zz"),
                                           ("wrapped.xhtml", "aaaa bbbb cccc dddd eeee ", "wrapped", " zz"),
                                           ("break.xhtml", "xx ", "aa<br/>", "zz")):
            with open(os.path.join(work, name), "w") as f:
                f.write(PAGE.replace("{before}", before).replace("{words}", words).replace("{after}", after))

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".xhtml": "application/xhtml+xml", "": "text/plain"}

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        got = paint(base, "long.xhtml", work)
        if got:
            (x, y, w, h), px = got
            row = h // 2
            check(x > 20 and h >= 2 * 10, f"long: span box {(x, y, w, h)} does not start inside its line over two rows")
            first = share(px, x + 1, min(x + w, W) - 1, y + 1, y + row - 1)
            check(first is not None and first > 0.5, f"long: first row from x {x}: {first} red")
            before = share(px, 2, x - 3, y + 1, y + row - 1)
            check(before is not None and before < 0.05, f"long: left of the span's start: {before} red")
            second = share(px, 2, 20, y + row + 1, y + h - 1)
            check(second is not None and second > 0.5, f"long: the second row from the left edge: {second} red")
        got = paint(base, "short.xhtml", work)
        if got:
            (x, y, w, h), px = got
            inside = share(px, x, x + w, y + 1, y + h - 1)
            check(inside is not None and inside > 0.5, f"short: its box {(x, y, w, h)}: {inside} red")
            right = share(px, x + w + 1, W - 1, y + 1, y + h - 1)
            check(right is not None and right < 0.05, f"short: right of its box: {right} red")
            below = share(px, 0, W - 1, y + h + 1, y + 2 * h)
            check(below is not None and below < 0.05, f"short: the row below: {below} red")
        line = text_metrics.line()
        got = paint(base, "wrapped.xhtml", work)
        if got:
            (x, y, w, h), px = got
            words = text_metrics.width("wrapped")
            first = share(px, 0, W - 1, 1, line - 1)
            check(first is not None and first < 0.02, f"wrapped: the line it opened at: {first} red")
            second = share(px, 1, words - 1, line + 1, 2 * line - 1)
            check(second is not None and second > 0.5, f"wrapped: its word on the next line: {second} red")
            after = share(px, words + 2, W - 1, line + 1, 2 * line - 1)
            check(after is not None and after < 0.05, f"wrapped: right of its word: {after} red")
        got = paint(base, "break.xhtml", work)
        if got:
            (x, y, w, h), px = got
            words = text_metrics.width("aa")
            inside = share(px, x + 1, x + words - 1, 1, line - 1)
            check(inside is not None and inside > 0.5, f"break: its text from x {x}: {inside} red")
            right = share(px, x + words + 2, W - 1, 1, line - 1)
            check(right is not None and right < 0.05, f"break: right of its text: {right} red")
        server.shutdown()
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
