#!/usr/bin/env python3
"""math_expect.py OUTPUT: checks the lines "FUNCTION ARG [ARG2] RESULT" (the raw bits of doubles
in hexadecimal; round's float argument and int result as 32-bit words) that the Math program
printed under jrun against mpmath: the transcendental functions within one unit in the last place
of the exact value, sqrt, floor, ceil, rint, IEEEremainder, drem and frem exact, and NaN, the
infinities and the signed zeros exactly where the exact answer is one of them. Prints a summary
line per function and "N passed, N failed"."""
import math
import struct
import sys
from fractions import Fraction

import mpmath

mpmath.mp.prec = 256
mpf = mpmath.mpf

INF = float('inf')


def dbl(bits):
    return struct.unpack('<d', struct.pack('<Q', bits))[0]


def flt(bits):
    return struct.unpack('<f', struct.pack('<I', bits))[0]


def bits_of(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def ulp_of(v):
    """The unit in the last place of the binade of the exact value v (an mpf, not zero)."""
    e = mpmath.floor(mpmath.log(abs(v), 2))
    e = int(e)
    # log2 may round across a power of two: correct it
    while mpf(2) ** e > abs(v):
        e -= 1
    while mpf(2) ** (e + 1) <= abs(v):
        e += 1
    return mpf(2) ** max(e - 52, -1074)


def special(fn, a, b):
    """The exact answer where it is NaN, an infinity, a zero or otherwise fixed by the special
    rules of Java; None where it is an ordinary finite value."""
    nan = float('nan')
    isnan = lambda v: v != v
    if fn in ('sin', 'cos', 'tan'):
        if isnan(a) or a in (INF, -INF):
            return nan
        if a == 0:
            return 1.0 if fn == 'cos' else a
    if fn in ('asin', 'acos'):
        if isnan(a) or abs(a) > 1:
            return nan
        if a == 0 and fn == 'asin':
            return a
        if fn == 'acos' and a == 1:
            return 0.0
    if fn == 'atan':
        if isnan(a):
            return nan
        if a == 0:
            return a
    if fn == 'exp':
        if isnan(a):
            return nan
        if a == INF:
            return INF
        if a == -INF:
            return 0.0
        if a == 0:
            return 1.0
    if fn == 'log':
        if isnan(a) or a < 0:
            return nan
        if a == 0:
            return -INF
        if a == INF:
            return INF
        if a == 1:
            return 0.0
    if fn == 'sqrt':
        if isnan(a) or a < 0:
            return nan
        if a == 0 or a == INF:
            return a
    if fn == 'atan2':
        return atan2_special(a, b)
    if fn == 'pow':
        return pow_special(a, b)
    return None


def negative(x):
    return struct.pack('<d', x)[7] & 0x80 != 0


def atan2_special(y, x):
    """Java's atan2 where y or x is a zero, an infinity or NaN: a signed zero, or an mpf multiple
    of pi (checked to one unit like any other answer)."""
    if y != y or x != x:
        return float('nan')
    pi = mpmath.pi
    sign = -1 if negative(y) else 1
    if y == 0:
        if negative(x):
            return sign * pi
        return -0.0 if sign < 0 else 0.0
    if abs(y) == INF:
        if x == INF:
            return sign * pi / 4
        if x == -INF:
            return sign * 3 * pi / 4
        return sign * pi / 2
    if x == 0:
        return sign * pi / 2
    if x == INF:
        return -0.0 if sign < 0 else 0.0
    if x == -INF:
        return sign * pi
    return None


def is_odd_integer(y):
    return y == int(y) and abs(y) < 2 ** 53 and int(y) % 2 == 1


def pow_special(x, y):
    nan = float('nan')
    if y == 0:
        return 1.0
    if y != y:
        return nan
    if x != x:
        return nan
    if y == 1:
        return x
    if abs(y) == INF:
        if abs(x) == 1:
            return nan
        return INF if (abs(x) > 1) == (y > 0) else 0.0
    if x == 0 or abs(x) == INF:
        neg = struct.pack('<d', x)[7] & 0x80
        big = (x == 0) == (y < 0)
        r = INF if big else 0.0
        return -r if neg and is_odd_integer(y) else r
    if x < 0 and y != int(y):
        return nan
    if abs(x) == 1:
        return -1.0 if x < 0 and is_odd_integer(y) else 1.0
    return None


def exact(fn, a, b):
    A, B = mpf(a), mpf(b) if b is not None else None
    if fn == 'sin':
        return mpmath.sin(A)
    if fn == 'cos':
        return mpmath.cos(A)
    if fn == 'tan':
        return mpmath.tan(A)
    if fn == 'asin':
        return mpmath.asin(A)
    if fn == 'acos':
        return mpmath.acos(A)
    if fn == 'atan':
        return mpmath.atan(A)
    if fn == 'exp':
        if a > 800:
            return mpf(2) ** 1100
        if a < -800:
            return mpf(2) ** -1200
        return mpmath.exp(A)
    if fn == 'log':
        return mpmath.log(A)
    if fn == 'atan2':
        return mpmath.atan2(A, B)
    if fn == 'pow':
        sign = -1 if a < 0 and is_odd_integer(b) else 1
        # Far beyond the range of doubles an answer's size is all that counts: 2^+-1100.
        size = b * math.log2(abs(a))
        if size > 1100:
            return sign * mpf(2) ** 1100
        if size < -1200:
            return sign * mpf(2) ** -1200
        return sign * mpmath.power(abs(A), B)
    raise ValueError(fn)


def check_ulp(fn, a, b, got):
    s = special(fn, a, b)
    if isinstance(s, mpmath.mpf):
        return ulp_check(fn, s, got)
    if s is not None:
        if s != s:
            return got != got, 'want NaN'
        return bits_of(got) == bits_of(s), 'want %r' % s
    if got != got:
        return False, 'got NaN'
    return ulp_check(fn, exact(fn, a, b), got)


def ulp_check(fn, v, got):
    if not mpmath.isfinite(v):
        return False, 'the exact value is %s' % v
    if v == 0:
        return got == 0, 'want 0'
    big = mpf(2) ** 1024
    if abs(v) >= big * (1 - mpf(2) ** -54):
        return got == (INF if v > 0 else -INF), 'want infinity'
    if got in (INF, -INF):
        # infinity is within one unit of a value just below the threshold: compare with the
        # largest double's next step
        return abs(mpf(2) ** 1024 - abs(v)) <= ulp_of(v) and (got > 0) == (v > 0), 'overflowed'
    err = abs(mpf(got) - v) / ulp_of(v)
    if negative(got) != (v < 0):
        return False, 'wrong sign'
    WORST[fn] = max(WORST.get(fn, 0.0), float(err))
    return err <= 1, 'error %.3f ulp' % float(err)


def to_float32(exact_value):
    """The float nearest to an exact Fraction (ties to even; finite values only)."""
    g = struct.unpack('<f', struct.pack('<f', float(exact_value)))[0]
    best = None
    gb = struct.unpack('<I', struct.pack('<f', g))[0]
    for cand in (gb - 1, gb, gb + 1):
        c = struct.unpack('<f', struct.pack('<I', cand & 0xffffffff))[0]
        if c != c:
            continue
        d = abs(Fraction(c) - exact_value)
        if best is None or d < best[0] or (d == best[0] and cand % 2 == 0):
            best = (d, c)
    return best[1]


def check_exact(fn, a, b, got):
    nan = float('nan')
    if fn in ('floor', 'ceil', 'rint'):
        if a != a:
            want = nan
        elif abs(a) == INF or a == 0:
            want = a
        else:
            fa = Fraction(a)
            if fn == 'floor':
                n = math.floor(fa)
            elif fn == 'ceil':
                n = math.ceil(fa)
            else:
                n = round(fa)  # Python rounds Fractions half to even
            want = float(n)
            if want == 0:
                want = math.copysign(0.0, a)
    elif fn == 'sqrt':
        if a != a or a < 0:
            want = nan
        elif a == 0 or a == INF:
            want = a
        else:
            # correctly rounded: compare squares of the neighbours' midpoints exactly
            r = math.sqrt(a)  # the host's, checked exactly below
            fa = Fraction(a)
            want = None
            for cand in (r, math.nextafter(r, 0), math.nextafter(r, INF)):
                lo = (Fraction(cand) + Fraction(math.nextafter(cand, 0))) / 2
                hi = (Fraction(cand) + Fraction(math.nextafter(cand, INF))) / 2
                if lo * lo <= fa <= hi * hi:
                    want = cand
                    break
    elif fn in ('rem', 'fmod'):
        if a != a or b != b or b == 0 or abs(a) == INF:
            want = nan
        elif abs(b) == INF or a == 0:
            want = a
        else:
            fa, fb = Fraction(a), Fraction(b)
            q = fa / fb
            n = round(q) if fn == 'rem' else math.trunc(q)
            r = fa - n * fb
            want = float(r)
            if r == 0:
                want = math.copysign(0.0, a)
    elif fn == 'fmodf':
        fa, fb = flt(a), flt(b)
        if fa != fa or fb != fb or fb == 0 or abs(fa) == INF:
            return got & 0x7fffffff > 0x7f800000, 'want NaN'
        if abs(fb) == INF or fa == 0:
            want = fa
        else:
            r = Fraction(fa) - math.trunc(Fraction(fa) / Fraction(fb)) * Fraction(fb)
            want = math.copysign(0.0, fa) if r == 0 else to_float32(r)
        wb = struct.unpack('<I', struct.pack('<f', want))[0]
        return got == wb, 'want %r' % want
    elif fn == 'roundf':
        fa = flt(int(a))
        s = to_float32(Fraction(fa) + Fraction(1, 2)) if fa == fa and abs(fa) != INF else fa
        if s != s:
            want = 0
        else:
            t = math.floor(s) if abs(s) != INF else s
            want = max(-2 ** 31, min(2 ** 31 - 1, t)) if abs(t) != INF else (2 ** 31 - 1 if t > 0 else -2 ** 31)
        return got == (int(want) & 0xffffffff), 'want %d' % int(want)
    elif fn == 'roundd':
        fa = a
        if fa != fa:
            want = 0
        else:
            s = fa + 0.5
            t = math.floor(s) if abs(s) != INF else s
            want = max(-2 ** 63, min(2 ** 63 - 1, t)) if abs(t) != INF else (2 ** 63 - 1 if t > 0 else -2 ** 63)
        return got == (int(want) & 0xffffffffffffffff), 'want %d' % int(want)
    else:
        raise ValueError(fn)
    gotd = got
    if want is None:
        return False, 'no candidate'
    if want != want:
        return gotd != gotd, 'want NaN'
    return bits_of(gotd) == bits_of(want), 'want %r' % want


WORST = {}
EXACT = {'floor', 'ceil', 'rint', 'sqrt', 'rem', 'fmod', 'fmodf', 'roundf', 'roundd'}
TWO = {'atan2', 'pow', 'rem', 'fmod'}


def main():
    counts = {}
    failed = passed = 0
    shown = 0
    ended = False
    for line in open(sys.argv[1]):
        parts = line.split()
        if parts == ['end']:
            ended = True
        if not parts or parts[0] in ('#',) or not all(c in '0123456789abcdef' for p in parts[1:] for c in p):
            continue
        fn = parts[0]
        if fn not in EXACT and fn not in ('sin', 'cos', 'tan', 'asin', 'acos', 'atan', 'exp', 'log', 'atan2', 'pow'):
            continue
        words = [int(p, 16) for p in parts[1:]]
        if fn == 'roundf':
            a, b, got = words[0], None, words[1]
        elif fn == 'fmodf':
            a, b, got = words[0], words[1], words[2]
        elif fn == 'roundd':
            a, b, got = dbl(words[0]), None, words[1]
        elif fn in TWO:
            a, b, got = dbl(words[0]), dbl(words[1]), dbl(words[2])
        else:
            a, b, got = dbl(words[0]), None, dbl(words[1])
        if fn in EXACT:
            ok, why = check_exact(fn, a, b, got)
        else:
            ok, why = check_ulp(fn, a, b, got)
        c = counts.setdefault(fn, [0, 0])
        if ok:
            c[0] += 1
            passed += 1
        else:
            c[1] += 1
            failed += 1
            if shown < 40:
                shown += 1
                print('FAIL %s(%r%s) = %r: %s' % (fn, a, '' if b is None else ', %r' % b, got, why))
    for fn in sorted(counts):
        worst = ', worst %.3f ulp' % WORST[fn] if fn in WORST else ''
        print('%-7s %6d checked, %d wrong%s' % (fn, counts[fn][0] + counts[fn][1], counts[fn][1], worst))
    if not ended:
        print('FAIL the output stops before its end line')
        failed += 1
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == '__main__':
    sys.exit(main())
