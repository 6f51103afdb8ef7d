#!/usr/bin/env python3
"""Pictures made by ImageMagick in decks compiled by real peers, through browse page --boxes.

Debian's ImageMagick makes a PNG of 40 x 20, a GIF, a JPEG, a PNG wider than the view, a PNG of
10 x 1995 and a PNG cut short; `identify` gives their sizes. A WML deck naming them is compiled
by kannel's wml_tester and by libwbxml's xml2wbxml and served with the pictures by a Python
http.server on 127.0.0.1 that notes every path asked for. Each picture's box must have the size
the sizing rules give for those natural sizes (one side given scales the other, a picture
wider than the view is fitted to it); the tall one (2001 px with its vspace) and the cut one get
placeholders with their icons (13 loading, 18 not decodable) and sizes. `browse page --out`
paints the deck's frame: read back through ImageMagick, each picture's box on the screen holds
the picture's colour on most of its pixels (the scaled one and the one fitted to the view
too), and the tall picture's placeholder does not show its blue. With
browser:disable.images=1 no picture is asked for. A WML deck with links bound to "1", "*" and
two to "2" (two of them naming inputs by id), read by browse deck --boxes, prints the keys in
slot order, "2" for its first binding; pressing "2" and then "1" moves the focus to the inputs
those slots resolved.

usage: replaced_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import shutil
import subprocess
import sys
import tempfile

import peer_support
from peer_support import KANNEL, check, failures
import text_metrics

BROWSE = sys.argv[1]
CONVERT = "/usr/bin/convert"
IDENTIFY = "/usr/bin/identify"
VIEW, LINE = 176, text_metrics.line()
# Placeholder icons of the painter: loading 13 x 13, not decodable 11 x 11; the frame is 2 on
# each side when no border is given, the icon stands 2 px from the label.
ICON = {13: 13, 18: 11}
FRAME, GAP = 2, 2

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c"><p>
<img src="a.png" alt="a" height="10"/>
<img src="b.gif" alt="b"/>
<img src="c.jpg" alt="c"/>
<img src="wide.png" alt="w"/>
<img src="tall.png" alt="tall" vspace="3"/>
<img src="cut.png" alt="cut"/>
</p></card></wml>
"""

# Served as WML text and compiled by the engine: both peers write accesskey as the token 0x5E,
# which the engine's vocabulary leaves unassigned (its accesskey is 0x76).
KEYS_DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><card id="c"><p>
<a accesskey="2" href="#n2">two</a> <a accesskey="*" href="http://127.0.0.1:9/star">star</a>
<a accesskey="2" href="#n1">again</a> <a accesskey="1" href="#n1">one</a>
<input name="a" id="n1"/><input name="b" id="n2"/></p></card></wml>
"""

asked = []


def run_browse(args):
    out = subprocess.run([BROWSE] + args, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        failures.append(f"browse {' '.join(args)}: exit {out.returncode}: {out.stderr.strip()}")
    if "AddressSanitizer" in out.stderr or "runtime error" in out.stderr:
        failures.append(f"browse {' '.join(args)}: sanitizer: {out.stderr[:300]}")
    boxes, images, keys = [], {}, []
    for line in out.stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"]:
            boxes.append(tuple(int(x) for x in f[2:]))
        elif f[:2] == ["T", "image"]:
            images[int(f[2])] = (int(f[3]), int(f[4]))
        elif f[:2] == ["T", "accesskey"]:
            keys.append((f[2], int(f[3])))
    return boxes, images, keys


def near(p, c, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(p, c))


def read_frame(path, width, height):
    """A pixel reader of a frame written by browse --out (RGB through ImageMagick), or None."""
    data = peer_support.read_rgb(path, width, height)
    if data is None:
        failures.append(f"{path}: not read back as {width} x {height} RGB")
        return None
    return peer_support.pixel_reader(data, width=width)


def share(px, box, colour, width, height):
    x0, y0, w, h = box
    pts = [(x, y) for y in range(max(y0, 0), min(y0 + h, height)) for x in range(max(x0, 0), min(x0 + w, width))]
    if not pts:
        return None
    return sum(1 for p in pts if near(px(*p), colour)) / len(pts)


def frame_colours(base, work):
    """The deck painted: each picture's colour where its box is, the placeholders without it."""
    script = os.path.join(work, "script")
    with open(script, "w") as f:
        f.write("frame shot\n")
    out = subprocess.run([BROWSE, "page", base + "kannel.wmlc", "--boxes", "--out", work, "--keys", script],
                         capture_output=True, text=True, timeout=120)
    check(out.returncode == 0, f"browse page --out: exit {out.returncode}: {out.stderr.strip()[:300]}")
    pics, view = [], None
    for line in out.stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"] and f[3] == "24":
            pics.append(tuple(int(v) for v in f[4:8]))
        elif f[:2] == ["T", "pageview"]:
            view = tuple(int(v) for v in f[2:6])
    shot = os.path.join(work, "shot.png")
    if len(pics) != 6 or not view or not os.path.exists(shot):
        failures.append(f"frame: pictures {pics}, page view {view}, {os.listdir(work)}")
        return
    px = read_frame(shot, 176, 208)
    if not px:
        return
    red, green, yellow, blue = (255, 0, 0), (0, 128, 0), (255, 255, 0), (0, 0, 255)
    for (x, y, w, h), colour, name in zip(pics, (red, green, yellow, blue), ("a", "b", "c", "wide")):
        inner = (x + view[0] + 1, y + view[1] + 1, w - 2, h - 2)  # a frame of one pixel may stand round it
        if y + h > view[3]:
            continue  # below the first screen
        got = share(px, inner, colour, 176, 208)
        check(got is not None and got >= 0.8, f"frame: {name} at {inner}: {got} of {colour}")
    x, y, w, h = pics[4]
    if y + h <= view[3]:
        got = share(px, (x + view[0], y + view[1], w, h), blue, 176, 208)
        check(got is not None and got < 0.2, f"frame: the tall placeholder shows {got} of its picture's blue")


def size_of(path):
    out = subprocess.run([IDENTIFY, "-format", "%w %h", path], capture_output=True, text=True, check=True)
    w, h = out.stdout.split()
    return int(w), int(h)


def expected(work):
    """(width, height, icon) per picture, from the natural sizes identify reports."""
    want = []
    w, h = size_of(os.path.join(work, "a.png"))
    want.append((w * 10 // h, 10, 0))  # height 10 given: the width follows the aspect
    want.append(size_of(os.path.join(work, "b.gif")) + (0,))
    want.append(size_of(os.path.join(work, "c.jpg")) + (0,))
    w, h = size_of(os.path.join(work, "wide.png"))
    want.append((VIEW, h * VIEW // w, 0))  # fitted to the view by one ratio
    w, h = size_of(os.path.join(work, "tall.png"))
    assert h + 6 > 2000
    label = text_metrics.width("tall")
    want.append((label + ICON[13] + GAP + 2 * FRAME, LINE + 2 * FRAME + 6, 13))
    label = text_metrics.width("cut")
    want.append((label + ICON[18] + GAP + 2 * FRAME, LINE + 2 * FRAME, 18))
    return want


def pictures(boxes, images):
    return [(b[4], b[5], images.get(b[0], (None, None))[0]) for b in boxes if b[1] == 24]


def main():
    for tool in (KANNEL, CONVERT, IDENTIFY):
        if not os.path.exists(tool):
            print(f"FAIL: {tool} missing (./handset setup installs it)")
            return 1
    if not shutil.which("xml2wbxml"):
        print("FAIL: xml2wbxml missing (./handset setup installs it)")
        return 1
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False)
    work = tempfile.mkdtemp()
    try:
        def make(name, *args):
            subprocess.run([CONVERT] + list(args) + [os.path.join(work, name)], check=True, capture_output=True)

        make("a.png", "-size", "40x20", "xc:red")
        make("b.gif", "-size", "30x15", "xc:green")
        make("c.jpg", "-size", "24x12", "xc:yellow")
        make("wide.png", "-size", "400x50", "xc:blue")
        make("tall.png", "-size", "10x1995", "xc:blue")
        make("full.png", "-size", "40x20", "plasma:")
        with open(os.path.join(work, "full.png"), "rb") as f:
            data = f.read()
        with open(os.path.join(work, "cut.png"), "wb") as f:
            f.write(data[: len(data) // 2])  # the header and part of the data; no end
        with open(os.path.join(work, "deck.wml"), "w") as f:
            f.write(DECK)
        peer_support.compile_deck(os.path.join(work, "deck.wml"), os.path.join(work, "kannel.wmlc"))
        subprocess.run(["xml2wbxml", "-o", os.path.join(work, "libwbxml.wmlc"), os.path.join(work, "deck.wml")],
                       check=True, capture_output=True)
        with open(os.path.join(work, "keys.wml"), "w") as f:
            f.write(KEYS_DECK)

        with peer_support.serve(work, paths=asked) as base:
            want = expected(work)
            for peer in ("kannel", "libwbxml"):
                boxes, images, _ = run_browse(["page", base + peer + ".wmlc", "--boxes"])
                got = pictures(boxes, images)
                check(got == want, f"{peer}: picture boxes {got}, want {want}")
            shots = os.path.join(work, "shots")
            os.mkdir(shots)
            frame_colours(base, shots)
            # The images setting: nothing but the deck is asked for.
            asked.clear()
            boxes, images, _ = run_browse(["page", base + "kannel.wmlc", "--boxes", "--set", "browser:disable.images=1"])
            check(asked == ["/kannel.wmlc"], f"disable.images: the server was asked for {asked}")
            icons = [p[2] for p in pictures(boxes, images)]
            check(icons == [13] * 6, f"disable.images: placeholders {icons}")
            # Access keys through the deck: slot order, the first binding of "2".
            boxes, _, keys = run_browse(["deck", base + "keys.wml", "--boxes"])
            inputs = [b[0] for b in boxes if b[1] == 30]
            links = [b[0] for b in boxes if b[1] == 23 and b[6] & 2]
            if len(inputs) == 2 and len(links) == 4:
                check(keys == [("1", inputs[0]), ("2", inputs[1]), ("*", links[1])],
                      f"access keys {keys}, inputs {inputs}, links {links}")
                # The "2" key (code 50) takes the focus to the box its slot resolved: the
                # second input, named by the first binding of "2"; then "1" to the first.
                script = os.path.join(work, "keys-script")
                with open(script, "w") as f:
                    f.write("key 50\nkey 49\n")
                out = subprocess.run([BROWSE, "deck", base + "keys.wml", "--keys", script],
                                     capture_output=True, text=True, timeout=120)
                focus = [line.split()[2:4] for line in out.stdout.splitlines() if line.startswith("T focus ")]
                check(out.returncode == 0 and focus[1:] == [[str(inputs[1]), "input"], [str(inputs[0]), "input"]],
                      f"keys 2 then 1: focus {focus} (exit {out.returncode}), inputs {inputs}")
            else:
                failures.append(f"keys page: boxes {boxes}")
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
