// Square root, correctly rounded: the significand's root found bit by bit in integers, the last
// bit rounded from the remainder.
#include "ruda/lib/math/math_bits.h"
#include "ruda/lib/math/mathlib.h"

using namespace mathlib;

extern "C" double math_sqrt(double x) {
    u64 b = bits_of(x);
    if ((b & 0x7fffffffffffffffull) == 0) return x; // +-0
    if (b >> 63) return (x - x) / (x - x);           // negative, -infinity: NaN (NaN stays)
    int field = int(b >> 52);
    if (field == 0x7ff) return x + x; // +infinity, NaN
    u64 mant = b & 0x000fffffffffffffull;
    int e;
    if (field == 0) {
        int shift = __builtin_clzll(mant) - 11;
        mant <<= shift;
        e = 1 - shift - 1075;
    } else {
        mant |= 1ull << 52;
        e = field - 1075;
    }
    // x = mant * 2^e with mant in [2^52, 2^53); make e even.
    if (e & 1) {
        mant <<= 1;
        e -= 1;
    }
    // The root of mant * 2^54 has 54 bits: the 53 of the answer and one for rounding.
    unsigned __int128 v = (unsigned __int128)mant << 54;
    unsigned __int128 rem = 0, root = 0;
    for (int i = 126; i >= 0; i -= 2) {
        rem = (rem << 2) | ((v >> i) & 3);
        unsigned __int128 trial = (root << 2) | 1;
        root <<= 1;
        if (rem >= trial) {
            rem -= trial;
            root |= 1;
        }
    }
    // root = floor(sqrt(mant * 2^54)), in [2^53, 2^54). The exact root is never half-way between
    // two answers (mant * 2^54 is even, so it is not the square of an odd number): a set last bit
    // rounds up.
    u64 r = u64(root);
    u64 q = (r >> 1) + (r & 1);
    // sqrt(x) = root * 2^((e - 54) / 2); q = root / 2 -> exponent (e - 54) / 2 + 1
    int re = (e - 54) / 2 + 1;
    // q in [2^52, 2^53]; q = 2^53 only when rounding carried.
    if (q == (1ull << 53)) {
        q >>= 1;
        re += 1;
    }
    u64 field_out = u64(re + 1075);
    return from_bits(field_out << 52 | (q & 0x000fffffffffffffull));
}
