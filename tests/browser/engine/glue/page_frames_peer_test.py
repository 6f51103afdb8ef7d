#!/usr/bin/env python3
"""A card with pictures on the suite's screen, through browse page --out.

Debian's ImageMagick makes a red PNG, a GIF of two frames (red, then blue after 300 ms), a green
JPEG and a magenta PNG cut short. A WML deck with a title naming them is compiled by kannel's
wml_tester and served with the pictures by a Python http.server on 127.0.0.1. `browse page URL
--out DIR --keys SCRIPT` writes a frame at once and one 400 ms later on its fake clock. In each
frame (read back through ImageMagick as raw RGB) every picture's box on the page area holds its
colour on most of its pixels; the cut picture's box gets its placeholder (icon 18, no magenta,
not blank); the GIF's box shows blue in the second frame, and the repaint rectangles after the
wait cover it. The title bar and the soft-key bar are drawn (not white) around the page area.

usage: page_frames_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

BROWSE = sys.argv[1]
KANNEL = "/usr/lib/kannel/test/wml_tester"
CONVERT = "/usr/bin/convert"
W, H = 176, 208

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c" title="Pictures"><p>Some text first</p><p>
<img src="a.png" alt="a"/> <img src="b.gif" alt="b"/> <img src="c.jpg" alt="c"/>
<img src="cut.png" alt="cut"/></p></card></wml>
"""

# name: (the colour it must show, the share of its box at least)
RED, BLUE, GREEN, MAGENTA = (255, 0, 0), (0, 0, 255), (0, 255, 0), (255, 0, 255)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def near(p, c, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(p, c))


def read_frame(path):
    out = subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], capture_output=True, check=True)
    data = out.stdout
    if len(data) != W * H * 3:
        failures.append(f"{path}: {len(data)} bytes of RGB, want {W * H * 3}")
        return None
    return lambda x, y: tuple(data[(y * W + x) * 3:(y * W + x) * 3 + 3])


def share(px, box, colour, tol=40):
    x0, y0, w, h = box
    pts = [(x, y) for y in range(max(y0, 0), min(y0 + h, H)) for x in range(max(x0, 0), min(x0 + w, W))]
    if not pts:
        return 0.0
    return sum(1 for p in pts if near(px(*p), colour, tol)) / len(pts)


def main():
    for tool in (KANNEL, CONVERT):
        if not os.path.exists(tool):
            print(f"FAIL: {tool} missing (./handset setup installs it)")
            return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        def make(name, *args):
            subprocess.run([CONVERT] + list(args) + [os.path.join(work, name)], check=True, capture_output=True)

        make("a.png", "-size", "30x20", "xc:red")
        make("b.gif", "-delay", "30", "-size", "20x20", "xc:red", "xc:blue", "-loop", "0")
        make("c.jpg", "-size", "24x16", "xc:lime")
        make("full.png", "-size", "30x20", "plasma:magenta-magenta")
        with open(os.path.join(work, "full.png"), "rb") as f:
            data = f.read()
        with open(os.path.join(work, "cut.png"), "wb") as f:
            f.write(data[: len(data) // 2])
        with open(os.path.join(work, "deck.wml"), "w") as f:
            f.write(DECK)
        subprocess.run([KANNEL, "-b", "-f", os.path.join(work, "deck.wmlc"), os.path.join(work, "deck.wml")],
                       check=True, capture_output=True)
        with open(os.path.join(work, "script"), "w") as f:
            f.write("frame first\nwait 400\nframe second\n")

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {".wmlc": "application/vnd.wap.wmlc", ".png": "image/png", ".gif": "image/gif",
                              ".jpg": "image/jpeg", "": "text/plain"}

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = f"http://127.0.0.1:{server.server_address[1]}/deck.wmlc"
        out = subprocess.run([BROWSE, "page", url, "--out", work, "--keys", os.path.join(work, "script")],
                             capture_output=True, text=True, timeout=120)
        server.shutdown()
        check(out.returncode == 0, f"browse page: exit {out.returncode}: {out.stderr.strip()[:300]}")
        check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr,
              f"sanitizer: {out.stderr[:300]}")
        boxes, icons, view, repaints = [], {}, None, []
        for line in out.stdout.splitlines():
            f = line.split()
            if f[:2] == ["T", "box"] and f[3] == "24":
                boxes.append((int(f[2]), tuple(int(v) for v in f[4:8])))
            elif f[:2] == ["T", "image"]:
                icons[int(f[2])] = int(f[3])
            elif f[:2] == ["T", "pageview"]:
                view = tuple(int(v) for v in f[2:6])
            elif f[:2] == ["T", "repaint"]:
                repaints.append(tuple(int(v) for v in f[2:6]))
        if len(boxes) != 4 or not view:
            failures.append(f"pictures {boxes}, page view {view}: {out.stdout[-500:]}")
            raise SystemExit
        first = read_frame(os.path.join(work, "first.png"))
        second = read_frame(os.path.join(work, "second.png"))
        if not first or not second:
            raise SystemExit
        on_screen = [(i, (b[0] + view[0], b[1] + view[1], b[2], b[3])) for i, b in boxes]
        want = [(RED, RED), (RED, BLUE), (GREEN, GREEN)]
        for (i, box), (c1, c2) in zip(on_screen, want):
            check(icons.get(i) == 0, f"picture {i}: placeholder icon {icons.get(i)}")
            # A frame of one pixel may stand round the picture: the inner part is counted.
            inner = (box[0] + 1, box[1] + 1, box[2] - 2, box[3] - 2)
            check(share(first, inner, c1) >= 0.8, f"picture {i} {box}: {share(first, inner, c1):.2f} of {c1} at first")
            check(share(second, inner, c2) >= 0.8, f"picture {i} {box}: {share(second, inner, c2):.2f} of {c2} later")
        cut_index, cut = on_screen[3]
        check(icons.get(cut_index) == 18, f"cut picture: icon {icons.get(cut_index)}, want 18")
        check(share(first, cut, MAGENTA) == 0.0, "cut picture: magenta drawn")
        check(share(first, cut, (255, 255, 255), tol=0) < 0.95, "cut picture: no placeholder drawn")
        # The GIF's new frame was handed to the device.
        gif = on_screen[1][1]
        later = repaints[-8:]
        check(any(r[0] <= gif[0] and r[1] <= gif[1] and r[0] + r[2] >= gif[0] + gif[2] and r[1] + r[3] >= gif[1] + gif[3]
                  for r in later), f"no repaint covers the GIF {gif}: {later}")
        # The bars: the title above the page area and the soft keys below are drawn.
        bar = (0, 0, W, view[1])
        keys = (0, view[1] + view[3], W, H - view[1] - view[3])
        check(view[1] > 0 and share(first, bar, (255, 255, 255), tol=0) < 0.9, f"title bar {bar} blank")
        check(keys[3] > 0 and share(first, keys, (255, 255, 255), tol=0) < 0.9, f"soft-key bar {keys} blank")
    except SystemExit:
        pass
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
