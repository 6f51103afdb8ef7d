"""What the layout peer tests keep of their own on top of the suite's shared page peer module
(tests/support/page_peer.py, whose failure list, runner, server and frame read-back they take
from here): the frames `browse page --out` paints as pixels of the page view, the `T box` and
`T pageview` lines of `browse page --boxes`, and a page laid out and shot in one call."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import (CONVERT, H, KANNEL, TYPES, W, check, compile_deck, failures, missing, read_rgb,  # noqa: E402,F401
                       report, run, run_browse, serve)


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
    return run_browse([browse, "page", url] + list(args), url.rsplit("/", 1)[-1], timeout)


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
