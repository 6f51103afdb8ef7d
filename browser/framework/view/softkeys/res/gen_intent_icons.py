#!/usr/bin/env python3
"""gen_intent_icons.py OUTDIR: writes the soft keys' intent icons, intent_1.bmp to intent_24.bmp
(12 x 12 pixels, 24-bit BMP, a black pictogram on white), which the build lays into the
system resources as 1099 + intent."""
import os
import struct
import sys

SIDE = 12


def blank():
    return [[False] * SIDE for _ in range(SIDE)]


def line(g, x0, y0, x1, y1):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i // steps
        y = y0 + (y1 - y0) * i // steps
        g[y][x] = True


def box(g, x0, y0, x1, y1, fill=False):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if fill or y in (y0, y1) or x in (x0, x1):
                g[y][x] = True


def arrow(g, direction):
    if direction in ("left", "right"):
        line(g, 2, 6, 9, 6)
        tip = 2 if direction == "left" else 9
        for d in range(4):
            x = tip + d if direction == "left" else tip - d
            line(g, x, 6 - d, x, 6 + d)
    else:
        line(g, 6, 2, 6, 9)
        tip = 2 if direction == "up" else 9
        for d in range(4):
            y = tip + d if direction == "up" else tip - d
            line(g, 6 - d, y, 6 + d, y)


def cross(g):
    line(g, 2, 2, 9, 9)
    line(g, 9, 2, 2, 9)


def check(g):
    line(g, 2, 6, 5, 9)
    line(g, 5, 9, 10, 3)


def bars(g):
    for y in (3, 6, 9):
        line(g, 2, y, 9, y)


def plus(g):
    line(g, 6, 2, 6, 9)
    line(g, 2, 6, 9, 6)


def triangle(g):
    for x in range(3, 10):
        h = (x - 3) // 2
        line(g, x, 2 + h, x, 9 - h)


def question(g):
    line(g, 3, 3, 5, 2)
    line(g, 5, 2, 8, 3)
    line(g, 8, 3, 8, 5)
    line(g, 8, 5, 6, 7)
    box(g, 6, 9, 6, 9)


def house(g):
    line(g, 1, 6, 6, 1)
    line(g, 6, 1, 10, 5)
    box(g, 3, 6, 9, 10)


def pencil(g):
    line(g, 2, 9, 9, 2)
    line(g, 3, 9, 10, 2)
    box(g, 2, 9, 2, 9)


def handset(g):
    box(g, 2, 2, 4, 4, True)
    box(g, 7, 7, 9, 9, True)
    line(g, 3, 4, 7, 8)


def circle_arrow(g):
    for x0, y0, x1, y1 in ((3, 3, 8, 3), (8, 3, 9, 5), (9, 5, 8, 8), (8, 8, 3, 8), (3, 8, 2, 5)):
        line(g, x0, y0, x1, y1)
    line(g, 2, 5, 2, 3)
    line(g, 1, 4, 3, 4)


def shapes():
    def make(*steps):
        g = blank()
        for s in steps:
            s(g)
        return g
    return {
        1: make(lambda g: arrow(g, "left")),                      # Back
        2: make(cross),                                          # Cancel
        3: make(cross, lambda g: line(g, 1, 10, 10, 10)),        # Delete
        4: make(cross, lambda g: box(g, 0, 0, 11, 11)),          # Close
        5: make(cross, lambda g: line(g, 1, 1, 10, 1)),          # Delete
        6: make(lambda g: box(g, 1, 1, 10, 10, True)),           # Delete All
        7: make(check, lambda g: box(g, 0, 0, 11, 11)),          # Done
        8: make(pencil),                                         # Edit
        9: make(lambda g: box(g, 3, 3, 8, 8, True)),             # End
        10: make(lambda g: arrow(g, "right"), lambda g: line(g, 11, 1, 11, 10)),  # Exit
        11: make(lambda g: arrow(g, "right")),                   # Forward
        12: make(triangle),                                      # Go
        13: make(question),                                      # Help
        14: make(house),                                         # Home
        15: make(check, lambda g: line(g, 1, 11, 10, 11)),       # Mark
        16: make(bars),                                          # Options
        17: make(plus),                                          # New
        18: make(check),                                         # OK
        19: make(lambda g: box(g, 1, 4, 10, 10), lambda g: line(g, 1, 4, 4, 2)),  # Open
        20: make(circle_arrow),                                  # Retry
        21: make(triangle, lambda g: line(g, 1, 2, 1, 9)),       # Run
        22: make(lambda g: box(g, 2, 2, 9, 9), lambda g: box(g, 4, 4, 7, 7, True)),  # Select
        23: make(lambda g: arrow(g, "up")),                      # Send
        24: make(handset),                                       # Talk
    }


def bmp(grid):
    row_bytes = (SIDE * 3 + 3) // 4 * 4
    pixels = b""
    for y in range(SIDE - 1, -1, -1):  # bottom row first
        row = b"".join(b"\x00\x00\x00" if grid[y][x] else b"\xff\xff\xff" for x in range(SIDE))
        pixels += row + b"\x00" * (row_bytes - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(sys.argv) == 2 else 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for intent, grid in sorted(shapes().items()):
        with open(os.path.join(out, f"intent_{intent}.bmp"), "wb") as f:
            f.write(bmp(grid))
    return 0


if __name__ == "__main__":
    sys.exit(main())
