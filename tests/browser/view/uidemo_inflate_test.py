#!/usr/bin/env python3
"""Key sessions through `uidemo inflate` and `uidemo picker`: a layout file of a stack layout
holding a text view, a tab menu and a list menu, its views' geometry read back from the log and
checked against the stack layout's rules, the tab menu moved by `right`; the picker's initial row
clamped, its wrap, select and back; bad layout files reported."""
import os
import subprocess
import sys
import tempfile
import unittest

UIDEMO = sys.argv.pop(1)

MARGIN_X, MARGIN_Y, SPACER = 4, 2, 3
LAYOUT = f"""<view id='root' width='176' height='190'>
  <stack-layout align='full' margin='{MARGIN_X},{MARGIN_Y}' spacer='{SPACER}'/>
  <text id='title' height='20'>Inflated</text>
  <tabmenu id='tabs' height='70'>
    <box type='normal' width='40' height='16'><text/></box>
    <box type='selected' width='40' height='16'><text/></box>
    <default-data><data label='One'/><data label='Two'/></default-data>
    <tab-content-menu><box type='normal' height='16'><text/></box>
      <box type='selected' height='16'><text/></box>
      <default-data><data label='X'/><data label='Y'/></default-data></tab-content-menu>
    <tab-content-data><default-data><data label='A'/><data label='B'/><data label='C'/>
      </default-data></tab-content-data>
  </tabmenu>
  <menu id='list' height='60'><box type='normal' height='16'><text/></box>
    <listen-to id='tabs'/></menu>
</view>
"""


def read_png(path):
    """Rows of (r, g, b) of an 8-bit RGB or RGBA PNG without interlace."""
    import struct
    import zlib
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for r in range(height):
        kind, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        prev = line
    return rows


def run(args, script="", markup=None):
    with tempfile.TemporaryDirectory() as d:
        keys = os.path.join(d, "keys")
        with open(keys, "w") as f:
            f.write(script)
        extra = []
        if markup is not None:
            path = os.path.join(d, "layout.xml")
            with open(path, "w") as f:
                f.write(markup)
            extra = ["--file", path]
        p = subprocess.run([UIDEMO] + args + extra + ["--keys", keys, "--out", d],
                           capture_output=True, text=True, timeout=60)
    lines = [l.split(" ", 1)[1] for l in p.stdout.splitlines()
             if " " in l and not l.split(" ", 1)[1].startswith("repaint")]
    return p.returncode, lines


class Inflate(unittest.TestCase):
    def test_geometry_follows_the_stack_layout(self):
        status, lines = run(["inflate"], markup=LAYOUT)
        self.assertEqual(status, 0)
        views = [l.split() for l in lines if l.startswith("view ")]
        ids = [v[1] for v in views]
        self.assertEqual(ids[0], "root")
        self.assertEqual(ids[1:], ["title", "tabs", "list"])
        root = views[0]
        self.assertEqual([int(n) for n in root[3:]], [0, 0, 176, 190])
        y = MARGIN_Y
        for v in views[1:]:
            x, vy, w, h = (int(n) for n in v[3:])
            self.assertEqual((x, vy, w), (MARGIN_X, y, 176 - 2 * MARGIN_X), v)
            y += h + SPACER
        types = {v[1]: v[2] for v in views}
        self.assertEqual(types["tabs"], "tabmenu")
        self.assertEqual(types["list"], "menu")
        self.assertIn("listen list tabs", lines)
        self.assertFalse([l for l in lines if l.startswith("problems")], lines)

    def test_right_moves_to_tab_one_and_its_rows_show(self):
        status, lines = run(["inflate"], "key right\nkey left\nkey right\n", markup=LAYOUT)
        self.assertEqual(status, 0)
        self.assertEqual([l for l in lines if l.startswith("tab ")],
                         ["tab 1 3", "tab 0 2", "tab 1 3"])

    def test_the_built_in_layout_shows_its_title_and_first_tab(self):
        # The scene's own layout: its text view draws its text, the first tab has its rows.
        with tempfile.TemporaryDirectory() as d:
            keys = os.path.join(d, "keys")
            with open(keys, "w") as f:
                f.write("key right\nkey left\nframe shot\n")
            p = subprocess.run([UIDEMO, "inflate", "--keys", keys, "--out", d],
                               capture_output=True, text=True, timeout=60)
            self.assertEqual(p.returncode, 0, p.stderr)
            lines = [l.split(" ", 1)[1] for l in p.stdout.splitlines() if " " in l]
            pixels = read_png(os.path.join(d, "shot.png"))
        title = [l.split() for l in lines if l.startswith("view title ")]
        self.assertEqual(len(title), 1, lines)
        self.assertEqual(title[0][2], "text")
        x, y, w, h = (int(n) for n in title[0][3:])
        inked = sum(1 for r in range(y, y + h) for c in range(x, x + w)
                    if sum(pixels[r][c]) < 3 * 128)
        self.assertGreater(inked, 20, "the title's text is drawn")
        self.assertEqual([l for l in lines if l.startswith("tab ")], ["tab 1 3", "tab 0 2"])

    def test_bad_layouts_are_reported(self):
        cases = [
            ("<view><view id='a'/><view id='a'/></view>", "problems 1 a second view has the id \"a\""),
            ("<view><listen-to id='ghost'/></view>", "problems 1 a listen-to names no view \"ghost\""),
            ("<view", "problems 1 the mark-up does not parse"),
            ("<view>" * 70 + "</view>" * 70, None),
        ]
        for markup, problem in cases:
            status, lines = run(["inflate"], markup=markup)
            self.assertEqual(status, 0, markup)
            if problem:
                self.assertIn(problem, lines, markup)
            else:
                self.assertTrue(any(l.startswith("problems 1 the mark-up nests deeper than 64")
                                    for l in lines), lines)
                self.assertIn("inflate failed", lines)
                self.assertFalse([l for l in lines if l.startswith("view ")])


class Picker(unittest.TestCase):
    def test_initial_row_beyond_the_end_then_wrap_and_select(self):
        status, lines = run(["picker", "--items", "5", "--initial", "9"],
                            "key down\nkey down\nkey select\n")
        self.assertEqual(status, 0)
        self.assertEqual([l for l in lines if l.startswith(("picked", "cancelled"))],
                         ["picked 1"])

    def test_select_at_once_and_back(self):
        cases = [(["--initial", "9"], "key select\n", "picked 4"),
                 (["--initial", "-4"], "key select\n", "picked 0"),
                 (["--initial", "2"], "key back\n", "cancelled"),
                 (["--initial", "2"], "key up\nkey select\nkey select\n", "picked 1")]
        for args, script, answer in cases:
            status, lines = run(["picker", "--items", "5"] + args, script)
            self.assertEqual(status, 0)
            self.assertEqual([l for l in lines if l.startswith(("picked", "cancelled"))],
                             [answer], (args, script))

    def test_no_rows_answers_at_once(self):
        status, lines = run(["picker", "--items", "0"])
        self.assertEqual(status, 0)
        self.assertEqual([l for l in lines if l.startswith(("picked", "cancelled"))],
                         ["cancelled"])


if __name__ == "__main__":
    unittest.main()
