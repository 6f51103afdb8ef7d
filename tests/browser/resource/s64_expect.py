#!/usr/bin/env python3
"""Cases of the 64-bit words against Python's integers: one line per case,
'OP A B EXPECTED' in decimal (A, B: 64-bit values or 32-bit operands; EXPECTED the 64-bit or
32-bit result), from a seeded generator that favours the edges."""
import math
import random

M64 = 1 << 64


def s64(v):
    v %= M64
    return v - M64 if v >= 1 << 63 else v


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def pick64(r):
    k = r.randrange(6)
    if k == 0:
        return r.choice([0, 1, -1, 1 << 31, -(1 << 31), (1 << 31) - 1, (1 << 32) - 1, 1 << 32,
                         (1 << 63) - 1, -(1 << 63), 0x18000, 3, -(1 << 40), 1 << 40])
    if k == 1:
        return r.randrange(-(1 << 33), 1 << 33)
    return r.randrange(-(1 << 63), 1 << 63)


def pick32(r):
    if r.randrange(4) == 0:
        return r.choice([0, 1, -1, 2, -2, 0x7FFFFFFF, -0x80000000, 65536])
    return r.randrange(-(1 << 31), 1 << 31)


def round_div(n, d):  # magnitude rounded half up, sign of the quotient
    q = (abs(n) + abs(d) // 2) // abs(d)
    return -q if (n < 0) != (d < 0) else q


def icbrt(n):
    x = round(n ** (1 / 3)) if n else 0
    while x * x * x > n:
        x -= 1
    while (x + 1) ** 3 <= n:
        x += 1
    return x


def main():
    r = random.Random(75)
    out = []
    for _ in range(400):
        a, b = pick64(r), pick64(r)
        v, w = pick32(r), pick32(r)
        n = r.randrange(0, 70)
        out.append(('product', v, w, v * w))
        out.append(('exceeds', a, 0, int(not -(1 << 31) <= a < (1 << 31))))
        out.append(('sign', a, 0, (a > 0) - (a < 0)))
        out.append(('compare', a, b, (a > b) - (a < b)))
        out.append(('toS32', a, 0, a if -(1 << 31) <= a < (1 << 31) else
                    (0x7FFFFFFF if a > 0 else -0x7FFFFFFF)))
        out.append(('toU32', a, 0, 0 if a < 0 else min(a, 0xFFFFFFFF)))
        out.append(('toFixed', a, 0, s32(s64(a + 0x8000) >> 16)))
        out.append(('toFract', a, 0, s32(s64(a + 0x20000000) >> 30)))
        out.append(('negate', a, 0, s64(-a)))
        out.append(('addS32', a, v, s64(a + v)))
        out.append(('addU32', a, v & 0xFFFFFFFF, s64(a + (v & 0xFFFFFFFF))))
        out.append(('add', a, b, s64(a + b)))
        out.append(('sub', a, b, s64(a - b)))
        out.append(('shiftLeft', a, n, s64(a << n) if n < 64 else 0))
        out.append(('shiftRight', a, n, a >> min(n, 63)))
        if 0 < n < 64:
            out.append(('shiftRightRound', a, n, s64(a + (1 << (n - 1))) >> n))
        small = r.randrange(-(1 << 31), 1 << 31)
        if abs(small * w) < 1 << 63:
            out.append(('mulS32', small, w, small * w))
        if w and -(1 << 63) <= round_div(a, w) < (1 << 63):
            out.append(('divS32', a, w, round_div(a, w)))
        if a >= 0:
            out.append(('sqrt', a, 0, math.isqrt(a)))
        out.append(('cbrt', a, 0, icbrt(abs(a)) * (1 if a >= 0 else -1)))
    for op, x, y, e in out:
        print(op, x, y, e)


if __name__ == '__main__':
    main()
