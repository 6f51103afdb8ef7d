#!/usr/bin/env python3
"""Region operations of `aglscene render` against a pixel-set model: 1000 seeded scenes set a
clip from random rectangles (union, intersect, difference, xor; some inverted, some far off),
then fill the canvas through it (by the region's rectangles, or by erasing span by span); the
pixels drawn must be exactly the model's set.

usage: region_model.py AGLSCENE"""
import os
import random
import subprocess
import sys
import tempfile

W, H = 48, 40
OPS = ["union", "intersect", "difference", "xor"]


def rect_set(l, t, r, b):
    return {(x, y) for y in range(max(t, -5), min(b, H + 5)) for x in range(max(l, -5), min(r, W + 5))}


def random_rect(rng):
    if rng.random() < 0.05:  # far off, or enormous
        return [rng.choice([-32000, -9000, 0]), rng.randint(-10, 20), rng.choice([9000, 32000]), rng.randint(0, 50)]
    l, t = rng.randint(-8, W + 4), rng.randint(-8, H + 4)
    r, b = l + rng.randint(-3, 30), t + rng.randint(-3, 24)  # some inverted or empty
    return [l, t, r, b]


def case(rng, n):
    lines = ["canvas %d %d a8 0x00000000" % (W, H), "colour 0xFFFFFFFF"]
    first = random_rect(rng)
    lines.append("clip rect %d %d %d %d" % tuple(first))
    model = rect_set(*first)
    for _ in range(rng.randint(1, 6)):
        op, r = rng.choice(OPS), random_rect(rng)
        lines.append("clip %s %d %d %d %d" % (op, *r))
        s = rect_set(*r)
        model = {"union": model | s, "intersect": model & s, "difference": model - s, "xor": model ^ s}[op]
    lines.append("fillrect 0 0 %d %d" % (W, H) if n % 2 else "erase 0xFFFFFFFF")
    canvas = {(x, y) for y in range(H) for x in range(W)}
    return "\n".join(lines) + "\n", model & canvas


def main():
    aglscene = sys.argv[1]
    rng = random.Random(20261218)
    failures = 0
    cases = [case(rng, n) for n in range(1000)]
    with tempfile.TemporaryDirectory() as tmp:
        for start in range(0, 1000, 100):  # a hundred scenes a run
            args = [aglscene, "render"]
            for n in range(start, start + 100):
                scene = os.path.join(tmp, "s%d.txt" % n)
                open(scene, "w").write(cases[n][0])
                args += [scene, os.path.join(tmp, "s.png"), "--raw", os.path.join(tmp, "s%d.bin" % n)]
            p = subprocess.run(args, capture_output=True, text=True)
            if p.returncode != 0:
                print("aglscene failed: %s" % p.stderr)
                return 1
            for n in range(start, start + 100):
                text, want = cases[n]
                data = open(os.path.join(tmp, "s%d.bin" % n), "rb").read()
                rb = (W + 3) & ~3
                got = {(x, y) for y in range(H) for x in range(W) if data[y * rb + x]}
                if got != want:
                    failures += 1
                    if failures <= 5:
                        print("case %d differs: %d extra %s, %d missing %s\n%s" % (
                            n, len(got - want), sorted(got - want)[:5], len(want - got),
                            sorted(want - got)[:5], text))
    print("region model: %d of 1000 scenes differ" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
