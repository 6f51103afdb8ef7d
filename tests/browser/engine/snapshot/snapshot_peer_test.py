#!/usr/bin/env python3
"""A page saved for offline reading, through browse page --out on the suite's screen.

A WML deck with a linked style sheet and two pictures (ImageMagick's red and blue PNGs) is
compiled by kannel's wml_tester and served by a Python http.server on 127.0.0.1. The key step
`save` keeps it as a saved page (T saved SEQ 0 snap://SEQ/?URL) in the cache of a --root folder.
`browse page --offline snap://SEQ/?URL` then shows the same frame byte for byte, each picture's
box in its colour and the text in the sheet's colour, first while the server still runs (its log
gets no request after the save) and again once it is stopped. A sequence the handset never
saved and a live URL with --offline are refused without a request.

usage: snapshot_peer_test.py BROWSE   (run inside a network namespace of the test's own)"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
import page_peer  # noqa: E402
from page_peer import CONVERT, H, KANNEL, W, check, deck, failures, read_rgb  # noqa: E402

BROWSE = sys.argv[1]

DECK = """<?xml version="1.0"?>
<!DOCTYPE wml PUBLIC "-//WAPFORUM//DTD WML 1.3//EN" "http://www.wapforum.org/DTD/wml13.dtd">
<wml><head><link rel="stylesheet" type="text/css" href="s.css"/></head>
<card id="c" title="Saved"><p>Text</p><p>
<img src="a.png" alt="a"/> <img src="b.png" alt="b"/></p></card></wml>
"""
SHEET = "p { color: #ff0000 }\n"
RED, BLUE = (255, 0, 0), (0, 0, 255)

def near(p, c, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(p, c))


def read_frame(path):
    data = read_rgb(path)
    if data is None:
        failures.append(f"{path}: no frame of {W}x{H} read back")
    return data


def share(data, box, colour):
    x0, y0, w, h = box
    pts = [(x, y) for y in range(max(y0, 0), min(y0 + h, H)) for x in range(max(x0, 0), min(x0 + w, W))]
    if not pts:
        return 0.0
    return sum(1 for x, y in pts if near(data[(y * W + x) * 3:(y * W + x) * 3 + 3], colour)) / len(pts)


def run(args, what):
    out = subprocess.run([BROWSE, "page"] + args, capture_output=True, text=True, timeout=120)
    check("AddressSanitizer" not in out.stderr and "runtime error" not in out.stderr,
          f"{what}: sanitizer: {out.stderr[:300]}")
    return out


def parse(stdout):
    pictures, colours, view, saved = [], {}, None, None
    for line in stdout.splitlines():
        f = line.split()
        if f[:2] == ["T", "box"] and f[3] == "24":
            pictures.append(tuple(int(v) for v in f[4:8]))
        elif f[:2] == ["T", "colour"]:
            colours[int(f[2])] = int(f[3], 16)
        elif f[:2] == ["T", "pageview"]:
            view = tuple(int(v) for v in f[2:6])
        elif f[:2] == ["T", "saved"]:
            saved = f[2:]
    return pictures, colours, view, saved


def check_frame(work, name, stdout, what):
    pictures, colours, view, _ = parse(stdout)
    check(len(pictures) == 2 and view, f"{what}: pictures {pictures}, view {view}")
    check(list(colours.values()) == [0xFF0000], f"{what}: text colours {colours} (the sheet's red)")
    data = read_frame(os.path.join(work, name + ".png"))
    if not data or len(pictures) != 2 or not view:
        return None
    for box, colour in zip(pictures, (RED, BLUE)):
        x, y, w, h = box[0] + view[0], box[1] + view[1], box[2], box[3]
        inner = (x + 1, y + 1, w - 2, h - 2)
        got = share(data, inner, colour)
        check(got >= 0.8, f"{what}: picture {box}: {got:.2f} of {colour}")
    return data


def main(work):
    root = os.path.join(work, "root")
    os.mkdir(root)
    requests = []
    subprocess.run([CONVERT, "-size", "30x20", "xc:red", os.path.join(work, "a.png")], check=True)
    subprocess.run([CONVERT, "-size", "24x16", "xc:blue", os.path.join(work, "b.png")], check=True)
    with open(os.path.join(work, "s.css"), "w") as f:
        f.write(SHEET)
    deck(work, "deck", DECK)
    for name, text in (("live", "frame live\nsave\n"), ("saved", "frame saved\n"),
                       ("again", "frame again\n")):
        with open(os.path.join(work, name + ".keys"), "w") as f:
            f.write(text)

    server = page_peer.Server(work, paths=requests)
    url = server.base + "/deck.wmlc"
    keys = lambda name: ["--out", work, "--keys", os.path.join(work, name + ".keys"), "--root", root]

    out = run([url] + keys("live"), "live")
    check(out.returncode == 0, f"live: exit {out.returncode}: {out.stderr.strip()[:300]}")
    live = check_frame(work, "live", out.stdout, "live")
    saved = parse(out.stdout)[3]
    check(sorted(requests) == ["/a.png", "/b.png", "/deck.wmlc", "/s.css"], f"live: requests {requests}")
    check(saved is not None and len(saved) == 3 and saved[1] == "0" and saved[2] == f"snap://{saved[0]}/?{url}",
          f"save: T saved {saved}")
    if not saved:
        return
    snap = saved[2]
    after_save = len(requests)

    # Offline while the server still answers: nothing reaches it.
    out = run([snap, "--offline"] + keys("saved"), "saved")
    check(out.returncode == 0, f"saved: exit {out.returncode}: {out.stderr.strip()[:300]}")
    frame = check_frame(work, "saved", out.stdout, "saved")
    check(frame is not None and frame == live, "saved: the frame differs from the live one")
    # Neither a sequence never saved nor a live URL offline is fetched.
    other = f"snap://{int(saved[0]) + 1}/?{url}"
    out = run([other, "--offline", "--boxes", "--root", root], "unknown sequence")
    check(out.returncode == 3 and "T error 41" in out.stdout, f"{other}: exit {out.returncode} {out.stdout[:200]}")
    # The live load left its deck in the cache: offline it answers from there; a live URL
    # the cache does not hold is refused.
    out = run([url, "--offline", "--boxes", "--root", root], "offline live")
    check(out.returncode == 0 and "T box" in out.stdout, f"offline {url}: exit {out.returncode}")
    out = run([url + "?never", "--offline", "--boxes", "--root", root], "offline uncached")
    check(out.returncode == 2 and "T box" not in out.stdout, f"offline {url}?never: exit {out.returncode}")
    check(len(requests) == after_save, f"requests after the save: {requests[after_save:]}")

    # browse deck: the step save keeps the deck shown; offline it is the same card again.
    deck_root = os.path.join(work, "deckroot")
    os.mkdir(deck_root)
    with open(os.path.join(work, "deck.keys"), "w") as f:
        f.write("save\n")
    before = len(requests)
    out = subprocess.run([BROWSE, "deck", url, "--keys", os.path.join(work, "deck.keys"), "--root", deck_root],
                         capture_output=True, text=True, timeout=120)
    saved_deck = [l.split()[2:] for l in out.stdout.splitlines() if l.startswith("T saved ")]
    check(out.returncode == 0 and len(saved_deck) == 1 and saved_deck[0][1] == "0",
          f"deck save: exit {out.returncode} {saved_deck} {out.stderr[:200]}")
    if saved_deck:
        after_deck = len(requests)
        out = subprocess.run([BROWSE, "deck", saved_deck[0][2], "--offline", "--root", deck_root],
                             capture_output=True, text=True, timeout=120)
        check(out.returncode == 0 and "card c" in out.stdout, f"deck offline: {out.stdout[:300]}")
        # The browser application on the host shows the saved page from the same root.
        out = subprocess.run([BROWSE, "deck", saved_deck[0][2], "--app", "--root", deck_root, "--out",
                              os.path.join(work, "app.png")], capture_output=True, text=True, timeout=120)
        check(out.returncode == 0 and f"T deck {saved_deck[0][2]}" in out.stdout and
              "no saved page" not in out.stdout + out.stderr,
              f"deck --app: exit {out.returncode} {out.stdout[:300]} {out.stderr[:200]}")
        check(len(requests) == after_deck, f"deck offline requests {requests[after_deck:]}")
    check(len(requests) > before, "deck: the live deck was not fetched")

    server.stop()
    out = run([snap, "--offline"] + keys("again"), "again")
    check(out.returncode == 0, f"again: exit {out.returncode}: {out.stderr.strip()[:300]}")
    frame = check_frame(work, "again", out.stdout, "server stopped")
    check(frame is not None and frame == live, "server stopped: the frame differs from the live one")


if __name__ == "__main__":
    sys.exit(page_peer.run(main, (KANNEL, CONVERT)))
