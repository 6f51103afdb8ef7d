"""A model of the graphics engine's arithmetic, written from its definition with Python's
integers: magnitudes, half-up rounding of the magnitude, the sign applied last, the
saturations and the 64-bit extremes. The path model builds on it."""
import math

M32 = 1 << 32
M64 = 1 << 64
S64_MAX = 0x7FFFFFFF_FFFFFFFF
S64_MIN = -0x7FFFFFFF_00000000  # the engine's negative extreme, not -2^63


def s32(v):
    v &= M32 - 1
    return v - M32 if v >= 1 << 31 else v


def s64(v):
    v &= M64 - 1
    return v - M64 if v >= 1 << 63 else v


def signed(mag, negative, wrap):
    return wrap(-mag if negative else mag)


def fixed_mul(a, b):
    mag = (abs(a) * abs(b) + 0x8000) >> 16
    return signed(mag & (M32 - 1), (a < 0) != (b < 0), s32)


def fixed_div(a, b):
    if b == 0:
        return s32(0x80000000)
    neg = (a < 0) != (b < 0)
    ua, ub = abs(a), abs(b)
    if ua == ub:
        return signed(0x10000, neg, s32)
    if ub & 0xFFFF == 0:
        w = ub >> 16
        mag = (ua + w // 2) // w
    elif ua < 0x8000:
        mag = ((ua << 16) + ub // 2) // ub
    else:
        q = ((ua << 16) + ub // 2) // ub
        if ua >= ub and q > 0x7FFFFFFF:
            return signed(0x7FFFFFFF, neg, s32)
        mag = q
    return signed(mag, neg, s32)


def fract_mul(a, b):
    return s32((a * b + (1 << 29)) >> 30)


def s64_div_s32(n, d):
    if d == 0:
        return S64_MIN if n < 0 else S64_MAX
    q = (abs(n) + abs(d) // 2) // abs(d)
    return signed(q, (n < 0) != (d < 0), s64)


def fract_div(a, b):
    return s32(s64_div_s32(a << 30, b))


def muldiv(a, b, c):
    return s32(s64_div_s32(a * b, c))


def fixed_length(x, y):
    return s32(math.isqrt(x * x + y * y))


def sine_table():
    return [int(math.floor(math.sin(k * math.pi / 510) * 65536 + 0.5)) for k in range(255)]


def arc_sine_table():
    return [int(math.floor(math.asin(k / 255) * 65536)) for k in range(256)]


SINE = sine_table()
ARC_SINE = arc_sine_table()


def sincos(angle):
    neg_sin, neg_cos = angle < 0, False
    mag = abs(angle)
    if mag > 411775:
        mag %= 411775
    i = ((fixed_mul(mag, 10638986) + 0x8000) & (M32 - 1)) >> 16
    if i > 765:
        neg_sin = not neg_sin
        i = 1020 - i
    elif i > 510:
        neg_sin, neg_cos = not neg_sin, True
        i -= 510
    elif i > 255:
        neg_cos = True
        i = 510 - i
    entry = lambda k: SINE[k] if k <= 254 else 0x10000
    s, c = entry(i), entry(255 - i)
    return (-s if neg_sin else s), (-c if neg_cos else c)


def asin(x):
    mag = min(abs(x), 0x10000)
    k = (mag * 255 + 0x8000) >> 16
    a = ARC_SINE[k]
    return -a if x < 0 else a


def acos(x):
    return 102943 - asin(x)


def icbrt_exact(n):
    """The floor cube root of a non-negative integer."""
    if n == 0:
        return 0
    r = int(round(n ** (1 / 3)))
    while r ** 3 > n:
        r -= 1
    while (r + 1) ** 3 <= n:
        r += 1
    return r


def isqrt(n):
    return math.isqrt(n)


def fixed_sqrt(x):
    return s32(math.isqrt(x << 16))


def fract_sqrt(x):
    return s32(math.isqrt(x << 30))


def icbrt(n):
    return icbrt_exact(n)


def fract_cbrt(x):
    r = icbrt_exact(abs(x) << 60)
    return s32(-r if x < 0 else r)


def s64_mul(a, b):
    return a * b


def s64_mul_s32(n, m):
    p = n * m
    if abs(p) >= 1 << 63:
        return S64_MIN if p < 0 else S64_MAX
    return p


def fits32(v):
    return -(1 << 31) <= v < 1 << 31


def round_shift(v, k):
    return v if k <= 0 else (v + (1 << (k - 1))) >> k


def s64_div(n, d):
    k = 0
    while not fits32(round_shift(d, k)):
        k += 1
    return s64_div_s32(round_shift(n, k), s32(round_shift(d, k)))


def redundant_bits(v):
    u = v ^ (v >> 63)
    if u == 0:
        return 63
    return 64 - u.bit_length() - 1


def scaled_div(n, d, scale):
    s = redundant_bits(n)
    if (n >> 32) == 0 or s >= scale:
        n = s64(n << scale)
    else:
        n = s64(n << s)
        d = round_shift(d, scale - s)
    return s32(s64_div(n, d))


def s64_fixed_div(n, d):
    return scaled_div(n, d, 16)


def s64_fract_div(n, d):
    return scaled_div(n, d, 30)


def s64_sqrt(u):
    return math.isqrt(u)


def s64_cbrt(n):
    r = icbrt_exact(abs(n))
    return s32(-r if n < 0 else r)


# Argument kinds as the tool reads them: s32, u32, s64, u64.
FUNCTIONS = {
    "fixed_mul": (("s32", "s32"), fixed_mul),
    "fixed_div": (("s32", "s32"), fixed_div),
    "fract_mul": (("s32", "s32"), fract_mul),
    "fract_div": (("s32", "s32"), fract_div),
    "muldiv": (("s32", "s32", "s32"), muldiv),
    "fixed_length": (("s32", "s32"), fixed_length),
    "sincos": (("s32",), lambda a: "%d %d" % sincos(a)),
    "sin": (("s32",), lambda a: sincos(a)[0]),
    "cos": (("s32",), lambda a: sincos(a)[1]),
    "asin": (("s32",), asin),
    "acos": (("s32",), acos),
    "isqrt": (("u32",), isqrt),
    "fixed_sqrt": (("u32",), fixed_sqrt),
    "fract_sqrt": (("u32",), fract_sqrt),
    "icbrt": (("u32",), icbrt),
    "fract_cbrt": (("s32",), fract_cbrt),
    "s64_mul": (("s32", "s32"), s64_mul),
    "s64_mul_s32": (("s64", "s32"), s64_mul_s32),
    "s64_div_s32": (("s64", "s32"), s64_div_s32),
    "s64_div": (("s64", "s64"), s64_div),
    "s64_fixed_div": (("s64", "s64"), s64_fixed_div),
    "s64_fract_div": (("s64", "s64"), s64_fract_div),
    "s64_sqrt": (("u64",), s64_sqrt),
    "s64_cbrt": (("s64",), s64_cbrt),
}
