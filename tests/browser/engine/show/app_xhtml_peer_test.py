#!/usr/bin/env python3
"""An XHTML page on the browser application's own road (browse deck --app): a page with a linked
style sheet, served by a Python http.server on 127.0.0.1, is shown on the application's screen
(a document without WML cards is shown whole), the boxes painted
where the sheet puts them: the div's yellow background framed on all four sides by its blue
border, the paragraph's green background below it with the paragraph's red text inside it. The
sheet is fetched once. The page's title is in the application's title bar above the page, also
for a page without a DOCTYPE served as text/html with the same sheet (a sheet fetched while the
page was laid out once left the application's title bar unheard). The PNGs are read by the
display tests' reader.
usage: app_xhtml_peer_test.py BROWSE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "display"))
from console_model import read_png  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "support"))
from page_peer import Server, check, failures, run, run_browse  # noqa: E402

BROWSE = sys.argv[1]
TYPES = {".xhtml": "application/xhtml+xml", ".html": "text/html", ".css": "text/css", "": "text/plain"}

PAGE = """<?xml version="1.0"?>
<!DOCTYPE html PUBLIC "-//WAPFORUM//DTD XHTML Mobile 1.0//EN" "http://www.wapforum.org/DTD/xhtml-mobile10.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Boxes</title>
<link rel="stylesheet" type="text/css" href="boxes.css"/></head>
<body><div class="a">In the box</div><p class="b">A green paragraph</p></body></html>
"""
# No DOCTYPE, no XML declaration: the markup compiler's HTML road.
PLAIN = """<html><head><title>Plain</title>
<link rel="stylesheet" type="text/css" href="boxes.css"/></head>
<body><div class="a">In the box</div></body></html>
"""
SHEET = """div.a { background-color: #ffff00; border: 4px solid #0000ff; padding: 4px }
p.b { background-color: #00ff00; color: #ff0000 }
"""


def kind(px):
    r, g, b = px
    if r > 200 and g > 200 and b < 60:
        return "yellow"
    if r < 60 and g < 60 and b > 200:
        return "blue"
    if r < 60 and g > 200 and b < 60:
        return "green"
    if r > 200 and g < 60 and b < 60:
        return "red"
    return None


def title_bar(rows, width, name):
    """The application's title bar: the first 16 rows one colour at both edges, unlike the page's
    background below it, with the title's dark ink near the middle of the bar."""
    bar = {tuple(rows[y][3 * x:3 * x + 3]) for y in range(16) for x in (0, width - 1)}
    check(len(bar) == 1, f"{name}: the title bar's edges: {sorted(bar)[:4]}")
    if len(bar) != 1:
        return
    colour = bar.pop()
    check(colour != (255, 255, 255), f"{name}: the title bar is the page's white")
    ink = [x for y in range(16) for x in range(width) if max(rows[y][3 * x:3 * x + 3]) < 100]
    check(len(ink) > 20, f"{name}: the title bar shows no title: {len(ink)} dark pixels")
    if ink:
        middle = (min(ink) + max(ink)) // 2
        check(abs(middle - width // 2) < width // 8, f"{name}: the title is not centred: {min(ink)}-{max(ink)}")


def main(work):
    gets = []
    with open(os.path.join(work, "page.xhtml"), "w") as f:
        f.write(PAGE)
    with open(os.path.join(work, "plain.html"), "w") as f:
        f.write(PLAIN)
    with open(os.path.join(work, "boxes.css"), "w") as f:
        f.write(SHEET)
    server = Server(work, TYPES, gets)
    url = server.base + "/page.xhtml"
    png = os.path.join(work, "app.png")
    run_browse([BROWSE, "deck", url, "--app", "--out", png], "browse deck --app")
    plain_png = os.path.join(work, "plain.png")
    plain_url = url.replace("page.xhtml", "plain.html")
    run_browse([BROWSE, "deck", plain_url, "--app", "--out", plain_png], "browse deck --app plain.html")
    server.stop()
    if not os.path.exists(plain_png):
        failures.append("no screen written for the page without a DOCTYPE")
    else:
        width, height, rows = read_png(plain_png)
        title_bar(rows, width, "plain.html")
        yellow = [y for y in range(height - 16) for x in range(width)
                  if kind(tuple(rows[y][3 * x:3 * x + 3])) == "yellow"]
        check(len(yellow) > 500 and min(yellow) >= 16 + 4, f"plain.html: the div's box: {len(yellow)} yellow "
              f"pixels from row {min(yellow) if yellow else None}")
    if not os.path.exists(png):
        failures.append("no screen written")
    else:
        width, height, rows = read_png(png)
        title_bar(rows, width, "page.xhtml")
        at = lambda x, y: kind(tuple(rows[y][3 * x:3 * x + 3]))  # noqa: E731
        page = [(x, y) for y in range(height - 16) for x in range(width)]  # above the soft keys
        yellow = [(x, y) for x, y in page if at(x, y) == "yellow"]
        check(len(yellow) > 500, f"the div's background: {len(yellow)} yellow pixels")
        if yellow:
            x0, x1 = min(x for x, _ in yellow), max(x for x, _ in yellow)
            y0, y1 = min(y for _, y in yellow), max(y for _, y in yellow)
            check(y0 >= 16 + 4, f"the div's box reaches into the title bar: yellow from row {y0}")
            mid_x, mid_y = (x0 + x1) // 2, (y0 + y1) // 2
            # Four blue pixels of the border outside each side of the yellow area.
            for name, xs, ys in (("top", [mid_x] * 4, range(y0 - 4, y0)),
                                 ("bottom", [mid_x] * 4, range(y1 + 1, y1 + 5)),
                                 ("left", range(x0 - 4, x0), [mid_y] * 4),
                                 ("right", range(x1 + 1, x1 + 5), [mid_y] * 4)):
                got = [at(x, y) for x, y in zip(xs, ys) if 0 <= x < width and 0 <= y < height]
                check(got == ["blue"] * 4, f"the div's {name} border: {got}")
            green = [(x, y) for x, y in page if at(x, y) == "green"]
            check(len(green) > 500, f"the paragraph's background: {len(green)} green pixels")
            check(not green or min(y for _, y in green) > y1 + 4, "the paragraph is not below the div")
            red = [(x, y) for x, y in page if at(x, y) == "red"]
            check(len(red) > 20, f"the paragraph's red text: {len(red)} pixels")
            if green and red:
                gy0, gy1 = min(y for _, y in green), max(y for _, y in green)
                check(all(gy0 <= y <= gy1 for _, y in red), "red text outside the paragraph's box")
    check(gets.count("/boxes.css") == 2, f"the sheet fetched {gets.count('/boxes.css')} times for two pages: {gets}")


if __name__ == "__main__":
    sys.exit(run(main, ()))
