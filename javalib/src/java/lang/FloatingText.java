package java.lang;

/**
 * Decimal text of floats and doubles. Formatting gives the shortest decimal that reads back to the
 * same value (at least two digits, the closest one where several have that length); parsing
 * rounds the decimal value correctly, to nearest and ties to even.
 */
final class FloatingText {
    private FloatingText() {}

    private static final double[] TENS = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22
    };
    private static final float[] FLOAT_TENS = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

    static String toString(double v) {
        long bits = Double.doubleToRawLongBits(v);
        int be = (int) (bits >>> 52) & 0x7ff;
        long frac = bits & 0xfffffffffffffL;
        boolean negative = bits < 0;
        if (be == 0x7ff) return frac != 0 ? "NaN" : negative ? "-Infinity" : "Infinity";
        if (be == 0 && frac == 0) return negative ? "-0.0" : "0.0";
        long f = be == 0 ? frac : frac | (1L << 52);
        int e = be == 0 ? -1074 : be - 1075;
        return text(negative, f, e, frac == 0 && be > 1);
    }

    static String toString(float v) {
        int bits = Float.floatToRawIntBits(v);
        int be = (bits >>> 23) & 0xff;
        int frac = bits & 0x7fffff;
        boolean negative = bits < 0;
        if (be == 0xff) return frac != 0 ? "NaN" : negative ? "-Infinity" : "Infinity";
        if (be == 0 && frac == 0) return negative ? "-0.0" : "0.0";
        long f = be == 0 ? frac : frac | (1 << 23);
        int e = be == 0 ? -149 : be - 150;
        return text(negative, f, e, frac == 0 && be > 1);
    }

    private static int bitLength(long f) {
        int n = 0;
        while (f != 0) { n++; f >>>= 1; }
        return n;
    }

    /**
     * The text of f * 2^e; unequal is set when the next lower value is half as far away as the
     * next higher one.
     */
    private static String text(boolean negative, long f, int e, boolean unequal) {
        boolean even = (f & 1) == 0;
        Nat r, s, mp, mm;
        if (e >= 0) {
            if (!unequal) {
                r = Nat.of(f).shl(e + 1); s = Nat.of(2); mp = Nat.of(1).shl(e); mm = Nat.of(1).shl(e);
            } else {
                r = Nat.of(f).shl(e + 2); s = Nat.of(4); mp = Nat.of(1).shl(e + 1); mm = Nat.of(1).shl(e);
            }
        } else {
            if (!unequal) {
                r = Nat.of(f).shl(1); s = Nat.of(1).shl(1 - e); mp = Nat.of(1); mm = Nat.of(1);
            } else {
                r = Nat.of(f).shl(2); s = Nat.of(1).shl(2 - e); mp = Nat.of(2); mm = Nat.of(1);
            }
        }
        double estimate = (bitLength(f) + e - 1) * 0.30102999566398114 - 1e-9;
        int k = (int) estimate;
        if (k < estimate) k++;
        if (k >= 0) {
            s = Nat.mul(s, Nat.pow10(k));
        } else {
            Nat t = Nat.pow10(-k);
            r = Nat.mul(r, t); mp = Nat.mul(mp, t); mm = Nat.mul(mm, t);
        }
        for (;;) {
            int c = Nat.cmp(Nat.add(r, mp), s);
            if (even ? c < 0 : c <= 0) break;
            s.mulAdd(10, 0);
            k++;
        }
        Nat start = r.copy();
        int startK = k;
        char[] digits = new char[20];
        int n = 0;
        for (;;) {
            r.mulAdd(10, 0); mp.mulAdd(10, 0); mm.mulAdd(10, 0);
            int d = 0;
            while (Nat.cmp(r, s) >= 0) { r.sub(s); d++; }
            int c1 = Nat.cmp(r, mm);
            boolean low = even ? c1 <= 0 : c1 < 0;
            int c2 = Nat.cmp(Nat.add(r, mp), s);
            boolean high = even ? c2 >= 0 : c2 > 0;
            if (!low && !high) {
                digits[n++] = (char) ('0' + d);
                continue;
            }
            if (low && high) {
                int c3 = Nat.cmp(r.copy().shl(1), s);
                if (c3 > 0 || (c3 == 0 && (d & 1) != 0)) d++;
            } else if (high) {
                d++;
            }
            if (d < 10) {
                digits[n++] = (char) ('0' + d);
            } else {
                for (;;) {
                    if (n == 0) { digits[n++] = '1'; k++; break; }
                    if (digits[n - 1] == '9') { n--; continue; }
                    digits[n - 1]++;
                    break;
                }
            }
            break;
        }
        while (n > 1 && digits[n - 1] == '0') n--;
        if (n == 1) {
            // One digit is enough: the closest decimal of two digits is shown instead.
            k = startK;
            r = start;
            int d1;
            for (;;) {
                r.mulAdd(10, 0);
                d1 = 0;
                while (Nat.cmp(r, s) >= 0) { r.sub(s); d1++; }
                if (d1 != 0) break;
                k--;
            }
            r.mulAdd(10, 0);
            int d2 = 0;
            while (Nat.cmp(r, s) >= 0) { r.sub(s); d2++; }
            int c = Nat.cmp(r.shl(1), s);
            if (c > 0 || (c == 0 && (d2 & 1) != 0)) d2++;
            if (d2 == 10) { d2 = 0; d1++; }
            if (d1 == 10) { d1 = 1; k++; }
            digits[0] = (char) ('0' + d1);
            digits[1] = (char) ('0' + d2);
            n = d2 == 0 ? 1 : 2;
        }
        return format(negative, digits, n, k - 1);
    }

    /** Java's layout of digits d[0..n) times 10^exponent (one digit before the point). */
    private static String format(boolean negative, char[] d, int n, int exponent) {
        StringBuffer b = new StringBuffer(26);
        if (negative) b.append('-');
        if (exponent >= -3 && exponent < 7) {
            if (exponent >= 0) {
                for (int i = 0; i <= exponent; i++) b.append(i < n ? d[i] : '0');
                b.append('.');
                if (n > exponent + 1) b.append(d, exponent + 1, n - exponent - 1);
                else b.append('0');
            } else {
                b.append("0.");
                for (int i = 0; i < -exponent - 1; i++) b.append('0');
                b.append(d, 0, n);
            }
        } else {
            b.append(d[0]).append('.');
            if (n > 1) b.append(d, 1, n - 1);
            else b.append('0');
            b.append('E').append(exponent);
        }
        return b.toString();
    }

    private static final int MAX_DIGITS = 800;

    static double parseDouble(String text) {
        return Double.longBitsToDouble(parse(text, true));
    }

    static float parseFloat(String text) {
        return Float.intBitsToFloat((int) parse(text, false));
    }

    private static NumberFormatException bad(String text) {
        return new NumberFormatException("For input string: \"" + text + "\"");
    }

    /** The bits of the double (or float) the text names. */
    private static long parse(String text, boolean dbl) {
        String s = text.trim();
        int len = s.length();
        if (len == 0) throw new NumberFormatException("empty String");
        int i = 0;
        boolean negative = false;
        char c = s.charAt(0);
        if (c == '-' || c == '+') { negative = c == '-'; i++; }
        long sign = negative ? (dbl ? 0x8000000000000000L : 0x80000000L) : 0;
        if (s.startsWith("NaN", i) && i + 3 == len) return dbl ? 0x7ff8000000000000L : 0x7fc00000L;
        if (s.startsWith("Infinity", i) && i + 8 == len) return sign | (dbl ? 0x7ff0000000000000L : 0x7f800000L);
        char[] digits = new char[MAX_DIGITS + 1];
        int stored = 0, intSignificant = 0, leadingFractionZeros = 0;
        boolean any = false, point = false, sticky = false, significant = false;
        for (; i < len; i++) {
            c = s.charAt(i);
            if (c >= '0' && c <= '9') {
                any = true;
                if (c != '0') significant = true;
                if (!significant) {
                    if (point) leadingFractionZeros++;
                    continue;
                }
                if (!point) intSignificant++;
                if (stored < MAX_DIGITS) digits[stored++] = c;
                else if (c != '0') sticky = true;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        if (!any) throw bad(text);
        int exponent = 0;
        if (i < len && (s.charAt(i) == 'e' || s.charAt(i) == 'E')) {
            i++;
            boolean negativeExponent = false;
            if (i < len && (s.charAt(i) == '+' || s.charAt(i) == '-')) {
                negativeExponent = s.charAt(i) == '-';
                i++;
            }
            int start = i;
            for (; i < len && s.charAt(i) >= '0' && s.charAt(i) <= '9'; i++)
                if (exponent < 100000) exponent = exponent * 10 + (s.charAt(i) - '0');
            if (i == start) throw bad(text);
            if (negativeExponent) exponent = -exponent;
        }
        if (i < len && i == len - 1) {
            c = s.charAt(i);
            if (c == 'f' || c == 'F' || c == 'd' || c == 'D') i++;
        }
        if (i != len) throw bad(text);
        if (sticky) digits[stored++] = '1';
        while (stored > 0 && digits[stored - 1] == '0') stored--;
        if (stored == 0) return sign;
        // The value is 0.digits * 10^point10.
        int point10 = intSignificant - leadingFractionZeros + exponent;
        if (point10 > (dbl ? 310 : 40)) return sign | (dbl ? 0x7ff0000000000000L : 0x7f800000L);
        if (point10 < (dbl ? -324 : -46)) return sign;
        int q = point10 - stored;
        if (dbl && stored <= 15 && q >= -22 && q <= 22) {
            double v = (double) value(digits, 0, stored);
            v = q >= 0 ? v * TENS[q] : v / TENS[-q];
            return sign | Double.doubleToRawLongBits(v);
        }
        if (!dbl && stored <= 7 && q >= -10 && q <= 10) {
            float v = (float) value(digits, 0, stored);
            v = q >= 0 ? v * FLOAT_TENS[q] : v / FLOAT_TENS[-q];
            return sign | (Float.floatToRawIntBits(v) & 0xffffffffL);
        }
        // An estimate within a few units in the last place, then corrected exactly.
        int used = stored < 18 ? stored : 18;
        double z = (double) value(digits, 0, used);
        int q2 = point10 - used;
        if (q2 > 0) {
            while (q2 > 22 && z < 1e300) { z *= 1e22; q2 -= 22; }
            z *= q2 > 22 ? 1e22 : TENS[q2];
        } else {
            while (q2 < -22 && z > 1e-300) { z /= 1e22; q2 += 22; }
            z /= q2 < -22 ? 1e22 : TENS[-q2];
        }
        Nat exact = new Nat(stored / 9 + 2);
        for (int j = 0; j < stored; j++) exact.mulAdd(10, digits[j] - '0');
        long bits = correct(exact, q, z, dbl);
        return sign | bits;
    }

    private static long value(char[] d, int from, int to) {
        long v = 0;
        for (int i = from; i < to; i++) v = v * 10 + (d[i] - '0');
        return v;
    }

    /** Compares d * 10^q with m * 2^t. */
    private static int compare(Nat d, int q, long m, int t) {
        Nat left = d, right = Nat.of(m);
        if (q >= 0) left = Nat.mul(d, Nat.pow5(q));
        else right = Nat.mul(right, Nat.pow5(-q));
        int shift = q - t;
        if (shift > 0) left = (left == d ? d.copy() : left).shl(shift);
        else if (shift < 0) right.shl(-shift);
        return Nat.cmp(left, right);
    }

    private static long correct(Nat d, int q, double estimate, boolean dbl) {
        int mantissaBits = dbl ? 52 : 23;
        long maxBits = dbl ? 0x7fefffffffffffffL : 0x7f7fffffL;
        long infinity = dbl ? 0x7ff0000000000000L : 0x7f800000L;
        int bias = dbl ? 1075 : 150;
        long bits;
        if (dbl) {
            bits = Double.doubleToRawLongBits(estimate);
        } else {
            float fe = (float) estimate;
            bits = Float.floatToRawIntBits(fe) & 0xffffffffL;
        }
        bits &= dbl ? 0x7fffffffffffffffL : 0x7fffffffL;
        if (bits >= infinity) bits = maxBits;
        if (bits == 0) bits = 1;
        for (;;) {
            int be = (int) (bits >>> mantissaBits);
            long frac = bits & ((1L << mantissaBits) - 1);
            long m = be == 0 ? frac : frac | (1L << mantissaBits);
            int e = be == 0 ? 1 - bias : be - bias;
            int c = compare(d, q, 2 * m + 1, e - 1);
            if (c > 0 || (c == 0 && (m & 1) != 0)) {
                if (bits == maxBits) return infinity;
                bits++;
                continue;
            }
            if (frac == 0 && be > 1) c = compare(d, q, 4 * m - 1, e - 2);
            else c = compare(d, q, 2 * m - 1, e - 1);
            if (c < 0 || (c == 0 && (m & 1) != 0)) {
                if (bits == 1) return 0;
                bits--;
                continue;
            }
            return bits;
        }
    }
}
