#!/usr/bin/env python3
"""The 32-bit kinds' pixel rules against numpy: grl_probe prims32 draws patterned fills (patterns
0, 1, 3, 0x10000, 0x30000), lines both ways and keyed blits (key 0x00FF00FF, every rotation)
of the ARGB and RGB kinds through random clips; the model here draws them from the rules: a
pattern below 0x10000 selects columns x & p, above it rows y & (p >> 16); a line is runs of
that fill stepped along its major axis; the ARGB kind skips pixels whose low 24 bits are the
key's, the RGB kind only pixels equal to the key's low 24 bits."""
import subprocess
import sys

import numpy as np

W, H = 40, 30


def fill(canvas, clip, x, y, w, h, p, colour=0xFFFFFFFF):
    for yy in range(max(y, 0), min(y + h, H)):
        for xx in range(max(x, 0), min(x + w, W)):
            if not clip[yy, xx]:
                continue
            if p and p < 0x10000 and not (xx & p):
                continue
            if p >= 0x10000 and not (yy & (p >> 16)):
                continue
            canvas[yy, xx] = colour


def line(canvas, clip, x0, y0, x1, y1, p):
    if y0 == y1:
        return fill(canvas, clip, min(x0, x1), y0, abs(x1 - x0) + 1, 1, p)
    if x0 == x1:
        return fill(canvas, clip, x0, min(y0, y1), 1, abs(y1 - y0) + 1, p)
    dx, dy = abs(x1 - x0), abs(y1 - y0)
    major_y = dx < dy
    if major_y and y1 < y0 or not major_y and x1 < x0:
        x0, y0, x1, y1 = x1, y1, x0, y0
    if major_y:
        step, x, y, err = (1 if x1 > x0 else -1), x0, y0, 0
        while x != x1:
            oy = y
            while err < dy and y < y1:
                err += dx
                y += 1
            if y != oy:
                fill(canvas, clip, x, oy, 1, y - oy, p)
            x += step
            err -= dy
        if y1 >= y:
            fill(canvas, clip, x, y, 1, y1 - y + 1, p)
    else:
        step, x, y, err = (1 if y1 > y0 else -1), x0, y0, 0
        while y != y1:
            ox = x
            while err < dx and x < x1:
                err += dy
                x += 1
            if x != ox:
                fill(canvas, clip, ox, y, x - ox, 1, p)
            y += step
            err -= dx
        if x1 >= x:
            fill(canvas, clip, x, y, x1 - x + 1, 1, p)


def inverse(flags, x, y):
    a, b = (y, x) if flags & 4 else (x, y)
    return (-a if flags & 1 else a), (-b if flags & 2 else b)


def keyed(canvas, clip, kind, flags, px, py, img):
    key = 0x00FF00FF
    for y in range(H):
        for x in range(W):
            if not clip[y, x]:
                continue
            ix, iy = inverse(flags, x - px, y - py)
            if 0 <= ix < 8 and 0 <= iy < 6:
                v = img[iy * 8 + ix]
                skip = (v & 0xFFFFFF) == key if kind == "argb" else v == key & 0xFFFFFF
                if not skip:
                    canvas[y, x] = v


def main():
    out = subprocess.run([sys.argv[1], "prims32"], check=True, capture_output=True,
                         text=True).stdout.splitlines()
    failures = drawn = 0
    ops = set()
    for i in range(0, len(out), 2):
        head, op_part = out[i].split(" | ")
        h = head.split()
        kind, boxes = h[1], [int(v) for v in h[3:]]
        clip = np.zeros((H, W), dtype=bool)
        for k in range(0, len(boxes), 4):
            x0, y0, x1, y1 = boxes[k:k + 4]
            clip[y0:y1, x0:x1] = True
        canvas = np.full((H, W), 0x00336699 if kind == "rgb" else 0xFF336699, dtype=np.uint64)
        before = canvas.copy()
        f = op_part.split()
        args = [int(v) for v in f[1:]]
        if f[0] == "fill":
            fill(canvas, clip, *args)
            ops.add(f"fill {args[4]:#x}")
        elif f[0] == "line":
            line(canvas, clip, *args)
            ops.add(f"line {'down' if args[3] >= args[1] else 'up'}")
        else:
            keyed(canvas, clip, kind, args[0], args[1], args[2], args[3:])
            ops.add(f"key {args[0]}")
        after = np.array(out[i + 1].split()[1:], dtype=np.uint64).reshape(H, W)
        drawn += int(np.any(canvas != before))
        if not np.array_equal(canvas, after):
            failures += 1
            bad = np.argwhere(canvas != after)[0]
            print(f"{kind} {op_part[:60]} clip {boxes}: {int(np.sum(canvas != after))} pixels "
                  f"differ, first at x {bad[1]} y {bad[0]}: {int(after[bad[0], bad[1]]):#x} "
                  f"model {int(canvas[bad[0], bad[1]]):#x}")
    print(f"{len(out) // 2} cases, {drawn} drawing something, {failures} wrong; {sorted(ops)}")
    if drawn < len(out) // 2 // 4 or len(ops) < 12:
        print("too few cases draw")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
