#!/usr/bin/env python3
"""Rules, check boxes, radio buttons and centred lines painted by browse page --out, read back by
ImageMagick.

A Python http.server on 127.0.0.1 serves an XHTML page with a centred red rule of half the width
and 4 pixels, a check box, a radio button and a centred paragraph long enough to wrap.
`browse page --boxes --out` lays it out and paints its frame; Debian's ImageMagick
(`convert ... rgb:-`) reads the frame back. The rule is red over its centred band only; the check
box and the radio button show something inside their boxes; every row of the paragraph's text
has as much room left of its ink as right of it.

usage: paint_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

BROWSE = sys.argv[1]
CONVERT = "/usr/bin/convert"
W, H = 176, 208
PAGE = ('<?xml version="1.0"?><!DOCTYPE html PUBLIC "-//W3C//DTD XHTML Basic 1.0//EN" '
        '"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd">'
        '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>p</title>'
        '<style>body { background-color: #ffffff; color: #000000 } '
        'hr { color: #ff0000; height: 4px; width: 50% }</style></head>'
        '<body><hr align="center"/>'
        '<form action="/x"><p><input type="checkbox" name="c" value="1"/> c '
        '<input type="radio" name="r" value="1"/> r</p></form>'
        '<p style="text-align: center">one two three four five six seven eight nine ten eleven '
        'twelve thirteen fourteen fifteen</p></body></html>')

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def main():
    if not os.path.exists(CONVERT):
        print(f"FAIL: {CONVERT} missing (./handset setup installs it)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "p.xhtml"), "w") as f:
            f.write(PAGE)

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".xhtml": "application/xhtml+xml", "": "text/plain"}

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}/"
        script = os.path.join(work, "script")
        with open(script, "w") as f:
            f.write("frame shot\n")
        shots = os.path.join(work, "shots")
        os.mkdir(shots)
        out = subprocess.run([BROWSE, "page", base + "p.xhtml", "--boxes", "--out", shots, "--keys", script],
                             capture_output=True, text=True, timeout=120)
        check(out.returncode == 0, f"browse exit {out.returncode}: {out.stderr.strip()[:300]}")
        check("runtime error" not in out.stderr and "AddressSanitizer" not in out.stderr,
              f"sanitizer: {out.stderr[:300]}")
        boxes, view = {}, None
        for line in out.stdout.splitlines():
            f = line.split()
            if f[:2] == ["T", "box"] and len(f) >= 8:
                boxes.setdefault(int(f[3]), []).append(tuple(int(v) for v in f[4:8]))
            elif f[:2] == ["T", "pageview"]:
                view = tuple(int(v) for v in f[2:6])
        shot = os.path.join(shots, "shot.png")
        if not view or not os.path.exists(shot):
            failures.append(f"page view {view}, {os.listdir(shots)}")
            return report()
        rgb = subprocess.run([CONVERT, shot, "-depth", "8", "rgb:-"], capture_output=True).stdout
        if len(rgb) != W * H * 3:
            failures.append(f"{len(rgb)} bytes of RGB")
            return report()

        def px(x, y):
            x, y = x + view[0], y + view[1]
            i = (y * W + x) * 3
            return tuple(rgb[i:i + 3])

        red = lambda p: p[0] > 200 and p[1] < 80 and p[2] < 80
        # The rule: red over its centred band, nowhere else on its rows.
        rule = (boxes.get(17) or [None])[0]
        check(rule is not None, f"no rule box in {sorted(boxes)}")
        if rule:
            x, y, w, h = rule
            page_w = view[2]
            left = (page_w - w) // 2
            rows = [yy for yy in range(max(y - 2, 0), y + h + 2) if any(red(px(xx, yy)) for xx in range(page_w))]
            check(len(rows) == 4, f"rule rows {rows}, box {rule}")
            for yy in rows:
                xs = [xx for xx in range(page_w) if red(px(xx, yy))]
                check(abs(xs[0] - left) <= 1 and abs(xs[-1] + 1 - (left + w)) <= 1,
                      f"rule row {yy}: red from {xs[0]} to {xs[-1]}, the centred band is {left}..{left + w - 1}")
        # The controls: something drawn inside each box.
        for kind, name in ((32, "check box"), (36, "radio button")):
            box = (boxes.get(kind) or [None])[0]
            check(box is not None, f"no {name} box in {sorted(boxes)}")
            if box:
                x, y, w, h = box
                inked = sum(1 for yy in range(y, y + h) for xx in range(x, x + w) if px(xx, yy) != (255, 255, 255))
                check(inked > 0, f"{name} at {box}: nothing drawn")
        # The centred paragraph: on every line of its text (a band of inked rows between empty
        # ones), the room left of the ink is the room right of it, within a space's width.
        texts = [b for b in boxes.get(23, []) if b[3] > 20 and b[2] > 100]
        check(bool(texts), f"no wrapped paragraph among {boxes.get(23)}")
        if texts:
            x, y, w, h = texts[-1]
            page_w = view[2]
            dark = lambda p: sum(p) < 384
            bands, band = [], None
            for yy in range(y, min(y + h, H - view[1])):
                xs = [xx for xx in range(page_w) if dark(px(xx, yy))]
                if xs:
                    band = [xs[0], xs[-1]] if band is None else [min(band[0], xs[0]), max(band[1], xs[-1])]
                elif band is not None:
                    bands.append(band)
                    band = None
            if band is not None:
                bands.append(band)
            check(len(bands) >= 3, f"only {len(bands)} lines in the paragraph {texts[-1]}")
            for lo, hi in bands:
                lroom, rroom = lo, page_w - 1 - hi
                check(abs(lroom - rroom) <= 6, f"text line {lo}..{hi}: {lroom} left of the ink, {rroom} right of it")
        server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return report()


def report():
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
