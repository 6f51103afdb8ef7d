#!/usr/bin/env python3
"""The engine's arithmetic against its model (aglmodel.py) on seeded random operands and the
edges, through `aglscene math`; the generated tables against Python's and numpy's formulas;
and the roots, lengths and sines within a unit of numpy.

usage: math_model.py AGLSCENE GENERATED_TABLES_CPP"""
import math
import os
import random
import re
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import aglmodel  # noqa: E402

PAIRS = 100000
EDGES32 = [0, 1, -1, 0x7FFF, -0x7FFF, 0x8000, -0x8000, 0xFFFF, 0x10000, -0x10000,
           0x7FFFFFFF, -0x7FFFFFFF, -0x80000000, 102943, 411775, 411776, -411775]
EDGES_U32 = [0, 1, 2, 3, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF]
EDGES64 = [0, 1, -1, 2, -2, 0x7FFFFFFF, -0x80000000, 0x80000000, 0xFFFFFFFF, 1 << 32,
           -(1 << 32), (1 << 62), -(1 << 62), (1 << 63) - 1, -(1 << 63), -0x7FFFFFFF_00000000]
EDGES_U64 = [0, 1, 2, 3, 0xFFFFFFFF, 1 << 32, (1 << 63), (1 << 64) - 1, (1 << 62) - 1]


def rand_value(rng, kind):
    """Operands spread over every magnitude: whole range, 16.16-sized and small values."""
    bits = {"s32": 32, "u32": 32, "s64": 64, "u64": 64}[kind]
    width = rng.choice([bits, bits, bits // 2 + 1, bits // 2 + 8, 17, 8, 3])
    width = min(width, bits)
    if kind.startswith("u"):
        return rng.getrandbits(width)
    v = rng.getrandbits(width)
    v -= 1 << (width - 1) if width == bits else 0
    if width < bits and rng.random() < 0.5:
        v = -v
    return v


def edges(kind):
    return {"s32": EDGES32, "u32": EDGES_U32, "s64": EDGES64, "u64": EDGES_U64}[kind]


def cases_for(name, kinds, rng):
    cases = []
    # Every combination of the edges (divisors 0 among them), then the random operands.
    if len(kinds) == 1:
        cases += [(e,) for e in edges(kinds[0])]
    elif len(kinds) == 2:
        cases += [(a, b) for a in edges(kinds[0]) for b in edges(kinds[1])]
    else:
        cases += [(a, b, c) for a in EDGES32 for b in EDGES32[:6] for c in EDGES32]
    cases += [tuple(rand_value(rng, k) for k in kinds) for _ in range(PAIRS)]
    if name.endswith("div") or name == "muldiv":
        # Zero divisors with random dividends.
        cases += [tuple(list(c[:-1]) + [0]) for c in cases[-200:]]
    return cases


def run_tool(tool, lines):
    out = subprocess.run([tool, "math"], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=False)
    if out.returncode != 0:
        sys.exit("aglscene math failed: %s" % out.stderr)
    return out.stdout.split("\n")[:-1]


def check_model(tool):
    rng = random.Random(80)
    failures = 0
    for name, (kinds, fn) in aglmodel.FUNCTIONS.items():
        cases = cases_for(name, kinds, rng)
        lines = ["%s %s" % (name, " ".join(str(v) for v in c)) for c in cases]
        got = run_tool(tool, lines)
        if len(got) != len(cases):
            print("%s: %d results for %d lines" % (name, len(got), len(cases)))
            failures += 1
            continue
        bad = 0
        for line, result, c in zip(lines, got, cases):
            want = str(fn(*c))
            if result != want:
                bad += 1
                if bad <= 5:
                    print("%s: engine %s, model %s" % (line, result, want))
        print("%-14s %7d cases, %d differ" % (name, len(cases), bad))
        failures += bad
    return failures


def parse_table(text, name):
    m = re.search(r"%s\[\d+\] = \{([^}]*)\}" % name, text)
    return [int(v) for v in m.group(1).replace("\n", " ").split(",") if v.strip()]


def check_tables(path):
    text = open(path).read()
    sine = parse_table(text, "kNqSineTable")
    asin = parse_table(text, "kNqArcSineTable")
    k = np.arange(255)
    want_sine = np.floor(np.sin(k * np.pi / 510) * 65536 + 0.5).astype(int)
    k2 = np.arange(256)
    exact_asin = np.arcsin(k2 / 255) * 65536
    # No entry may lie so close to a whole number that the libraries could round apart.
    assert np.all(np.abs(exact_asin[1:] - np.rint(exact_asin[1:])) > 1e-6)
    want_asin = np.floor(exact_asin).astype(int) & 0xFFFF
    failures = 0
    if sine != list(want_sine) or len(sine) != 255:
        print("sine table differs from numpy's formula")
        failures += 1
    if asin != list(want_asin) or len(asin) != 256:
        print("arc-sine table differs from numpy's formula")
        failures += 1
    if sine[0] != 0 or sine[254] != 65535 or (asin[255] | 0x10000) != 102943:
        print("table ends wrong")
        failures += 1
    print("tables: %d sine and %d arc-sine entries checked" % (len(sine), len(asin)))
    return failures


def check_within_a_unit(tool):
    """Roots, lengths and sines (at the table's sample angles) within one unit of numpy."""
    rng = random.Random(81)
    failures = 0
    jobs = []
    for _ in range(20000):
        u = rng.getrandbits(rng.choice([32, 20, 12]))
        jobs.append(("fixed_sqrt %d" % u, np.sqrt(u / 65536.0) * 65536))
        jobs.append(("fract_sqrt %d" % u, np.sqrt(u / 2.0 ** 30) * 2.0 ** 30))
        jobs.append(("isqrt %d" % u, np.sqrt(float(u))))
        jobs.append(("icbrt %d" % u, np.cbrt(float(u))))
        s = rng.randrange(-(1 << 31), 1 << 31)
        jobs.append(("fract_cbrt %d" % s, np.cbrt(s / 2.0 ** 30) * 2.0 ** 30))
        x, y = rng.randrange(-(1 << 30), 1 << 30), rng.randrange(-(1 << 30), 1 << 30)
        jobs.append(("fixed_length %d %d" % (x, y), np.hypot(float(x), float(y))))
        v = rng.getrandbits(64)
        jobs.append(("s64_sqrt %d" % v, np.sqrt(float(v))))
        n = rng.randrange(-(1 << 63), 1 << 63)
        jobs.append(("s64_cbrt %d" % n, np.cbrt(float(n))))
    for k in range(-1020, 2041):
        angle = int(round(k * 2 * math.pi / 1020 * 65536))
        jobs.append(("sin %d" % angle, np.sin(angle / 65536.0) * 65536))
        jobs.append(("cos %d" % angle, np.cos(angle / 65536.0) * 65536))
    got = run_tool(tool, [j[0] for j in jobs])
    worst = {}
    for (line, exact), result in zip(jobs, got):
        err = abs(int(result) - exact)
        name = line.split()[0]
        worst[name] = max(worst.get(name, 0.0), err)
        if err > 1.0 + 1e-6:
            failures += 1
            if failures <= 10:
                print("%s: %s, numpy %.4f" % (line, result, exact))
    for name, err in sorted(worst.items()):
        print("%-14s worst distance from numpy %.4f" % (name, err))
    # Between the table's steps the sine is off by at most the table's half step.
    half_step = 65536 * math.sin(math.pi / 1020) + 1
    lines, exact = [], []
    for _ in range(20000):
        # A few turns: 411775 stands for a full turn, so far angles drift from numpy's.
        a = rng.randrange(-4 * 411775, 4 * 411775)
        lines.append("sin %d" % a)
        exact.append(np.sin(a / 65536.0) * 65536)
    for line, e, r in zip(lines, exact, run_tool(tool, lines)):
        if abs(int(r) - e) > half_step:
            failures += 1
            print("%s: %s, numpy %.1f (beyond half a table step)" % (line, r, e))
    return failures


def main():
    tool, tables = sys.argv[1], sys.argv[2]
    failures = check_tables(tables) + check_model(tool) + check_within_a_unit(tool)
    if failures:
        sys.exit("%d failures" % failures)
    print("all equal")


if __name__ == "__main__":
    main()
