package java.math;

import java.util.Random;

/**
 * Immutable integers of any size: a sign and a magnitude (an int array, most significant word
 * first, without leading zero words). The object logic is here; the word loops are natives.
 */
public class BigInteger extends Number implements Comparable {
    // The natives read these by position: signum, mag, then the two caches.
    int signum;
    int[] mag;
    private int bitCount = -1;
    private int bitLength = -1;
    private int lowestSetBit = -2;

    private static final long LONG_MASK = 0xffffffffL;

    public static final BigInteger ZERO = new BigInteger(new int[0], 0);
    public static final BigInteger ONE = valueOf(1);
    private static final BigInteger TWO = valueOf(2);

    // Digits of each radix that always fit a positive int, and the radix to that power.
    private static final int[] digitsPerInt = new int[37];
    private static final int[] intRadix = new int[37];
    static {
        for (int r = 2; r <= 36; r++) {
            int k = 0;
            long p = 1;
            while (p * r < Integer.MAX_VALUE) {
                p *= r;
                k++;
            }
            digitsPerInt[r] = k;
            intRadix[r] = (int) p;
        }
    }

    // The natives.
    private static native int[] add(int[] x, int[] y);
    private static native int[] subtract(int[] big, int[] little);
    private native int[] multiplyToLen(int[] x, int xlen, int[] y, int ylen, int[] z);
    private static native int[] squareToLen(int[] x, int len, int[] z);
    private static native int[] powMagnitude(int exponent, int[] base);
    static native int[] leftShift(int[] a, int len, int n);
    static native void primitiveRightShift(int[] a, int len, int n);
    static native void primitiveLeftShift(int[] a, int len, int n);
    static native int bitLength(int[] val, int len);
    private static native int[] montReduce(int[] n, int[] mod, int mlen, int inv);
    static native int intArrayCmpToLen(int[] a, int[] b, int len);
    static native int subN(int[] a, int[] b, int len);
    static native int mulAdd(int[] out, int[] in, int offset, int len, int k);
    static native int addOne(int[] a, int offset, int mlen, int carry);
    public native int bitLength();
    static native int bitLen(int w);
    static native int bitCnt(int w);
    private static native int intArrayCmp(int[] a, int[] b);
    static native int[] trustedStripLeadingZeroInts(int[] val);
    private static native int[] makePositive(byte[] a);
    private static native int[] makePositive(int[] a);
    private static native void destructiveMulAdd(int[] x, int y, int z);

    /** Trusted: a stripped magnitude and its sign. */
    BigInteger(int[] magnitude, int signum) {
        this.signum = magnitude.length == 0 ? 0 : signum;
        this.mag = magnitude;
    }

    /** From a big-endian two's-complement int array. */
    private BigInteger(int[] val) {
        if (val.length > 0 && val[0] < 0) {
            mag = makePositive(val);
            signum = -1;
        } else {
            int[] copy = new int[val.length];
            System.arraycopy(val, 0, copy, 0, val.length);
            mag = trustedStripLeadingZeroInts(copy);
            signum = mag.length == 0 ? 0 : 1;
        }
    }

    public BigInteger(byte[] val) {
        if (val.length == 0) throw new NumberFormatException("Zero length BigInteger");
        if (val[0] < 0) {
            mag = makePositive(val);
            signum = -1;
        } else {
            mag = stripLeadingZeroBytes(val);
            signum = mag.length == 0 ? 0 : 1;
        }
    }

    public BigInteger(int signum, byte[] magnitude) {
        if (signum < -1 || signum > 1) throw new NumberFormatException("Invalid signum value");
        mag = stripLeadingZeroBytes(magnitude);
        if (mag.length == 0) this.signum = 0;
        else if (signum == 0) throw new NumberFormatException("signum-magnitude mismatch");
        else this.signum = signum;
    }

    public BigInteger(String val, int radix) {
        int cursor = 0, len = val.length();
        if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX)
            throw new NumberFormatException("Radix out of range");
        if (len == 0) throw new NumberFormatException("Zero length BigInteger");
        int sign = 1;
        if (val.charAt(0) == '-') {
            if (len == 1) throw new NumberFormatException("Zero length BigInteger");
            sign = -1;
            cursor = 1;
        }
        for (int i = cursor; i < len; i++)
            if (Character.digit(val.charAt(i), radix) < 0)
                throw new NumberFormatException("Illegal digit");
        while (cursor < len && Character.digit(val.charAt(cursor), radix) == 0)
            cursor++;
        if (cursor == len) {
            signum = 0;
            mag = ZERO_MAG;
            return;
        }
        int digits = len - cursor;
        // At most 6 bits a digit: enough words, stripped at the end.
        int words = (int) (((long) digits * bitLen(radix - 1) + 31) / 32) + 1;
        int[] m = new int[words];
        int group = digits % digitsPerInt[radix];
        if (group == 0) group = digitsPerInt[radix];
        m[words - 1] = Integer.parseInt(val.substring(cursor, cursor + group), radix);
        cursor += group;
        while (cursor < len) {
            int g = Integer.parseInt(val.substring(cursor, cursor + digitsPerInt[radix]), radix);
            cursor += digitsPerInt[radix];
            destructiveMulAdd(m, intRadix[radix], g);
        }
        mag = trustedStripLeadingZeroInts(m);
        signum = sign;
    }

    private static final int[] ZERO_MAG = new int[0];

    public BigInteger(String val) {
        this(val, 10);
    }

    public BigInteger(int numBits, Random rnd) {
        if (numBits < 0) throw new IllegalArgumentException("numBits must be non-negative");
        mag = randomBits(numBits, rnd);
        signum = mag.length == 0 ? 0 : 1;
    }

    public BigInteger(int bitLength, int certainty, Random rnd) {
        if (bitLength < 2) throw new ArithmeticException("bitLength < 2");
        BigInteger p;
        do {
            int[] m = randomBits(bitLength, rnd);
            p = new BigInteger(m, 1).setBit(bitLength - 1);
            if (bitLength > 2) p = p.setBit(0);
        } while (!p.isProbablePrime(certainty));
        mag = p.mag;
        signum = 1;
    }

    public static BigInteger probablePrime(int bitLength, Random rnd) {
        return new BigInteger(bitLength, 100, rnd);
    }

    private static int[] randomBits(int numBits, Random rnd) {
        int numBytes = (numBits + 7) / 8;
        byte[] b = new byte[numBytes];
        if (numBytes > 0) {
            rnd.nextBytes(b);
            int excess = 8 * numBytes - numBits;
            b[0] &= (1 << (8 - excess)) - 1;
        }
        return stripLeadingZeroBytes(b);
    }

    private static int[] stripLeadingZeroBytes(byte[] a) {
        int keep = 0;
        while (keep < a.length && a[keep] == 0)
            keep++;
        int words = (a.length - keep + 3) / 4;
        int[] result = new int[words];
        int b = a.length - 1;
        for (int i = words - 1; i >= 0; i--) {
            int w = a[b--] & 0xff;
            int more = Math.min(3, b - keep + 1);
            for (int j = 8; j <= 8 * more; j += 8)
                w |= (a[b--] & 0xff) << j;
            result[i] = w;
        }
        return result;
    }

    public static BigInteger valueOf(long val) {
        if (val == 0) return ZERO;
        int sign = val < 0 ? -1 : 1;
        long m = val < 0 ? -val : val; // Long.MIN_VALUE stays itself: read it as unsigned
        int high = (int) (m >>> 32);
        int[] mag = high == 0 ? new int[] {(int) m} : new int[] {high, (int) m};
        return new BigInteger(mag, sign);
    }

    // Arithmetic.

    public BigInteger add(BigInteger val) {
        if (val.signum == 0) return this;
        if (signum == 0) return val;
        if (val.signum == signum) return new BigInteger(add(mag, val.mag), signum);
        int cmp = intArrayCmp(mag, val.mag);
        if (cmp == 0) return ZERO;
        int[] m = cmp > 0 ? subtract(mag, val.mag) : subtract(val.mag, mag);
        return new BigInteger(trustedStripLeadingZeroInts(m), cmp > 0 ? signum : -signum);
    }

    public BigInteger subtract(BigInteger val) {
        return add(val.negate());
    }

    public BigInteger multiply(BigInteger val) {
        if (signum == 0 || val.signum == 0) return ZERO;
        int[] m = multiplyToLen(mag, mag.length, val.mag, val.mag.length, null);
        return new BigInteger(trustedStripLeadingZeroInts(m), signum * val.signum);
    }

    private BigInteger square() {
        if (signum == 0) return ZERO;
        return new BigInteger(trustedStripLeadingZeroInts(squareToLen(mag, mag.length, null)), 1);
    }

    public BigInteger divide(BigInteger val) {
        return divideAndRemainder(val)[0];
    }

    public BigInteger remainder(BigInteger val) {
        return divideAndRemainder(val)[1];
    }

    public BigInteger[] divideAndRemainder(BigInteger val) {
        MutableBigInteger q = new MutableBigInteger(), r = new MutableBigInteger();
        MutableBigInteger a = new MutableBigInteger(mag), b = new MutableBigInteger(val.mag);
        a.divide(b, q, r);
        BigInteger[] result = new BigInteger[2];
        result[0] = q.toBigInteger(signum * val.signum);
        result[1] = r.toBigInteger(signum);
        return result;
    }

    public BigInteger pow(int exponent) {
        if (exponent < 0) throw new ArithmeticException("Negative exponent");
        if (signum == 0) return exponent == 0 ? ONE : this;
        int sign = signum < 0 && (exponent & 1) == 1 ? -1 : 1;
        return new BigInteger(powMagnitude(exponent, mag), sign);
    }

    public BigInteger gcd(BigInteger val) {
        if (val.signum == 0) return abs();
        if (signum == 0) return val.abs();
        MutableBigInteger a = new MutableBigInteger(this), b = new MutableBigInteger(val);
        return a.hybridGCD(b).toBigInteger(1);
    }

    public BigInteger abs() {
        return signum >= 0 ? this : negate();
    }

    public BigInteger negate() {
        return new BigInteger(mag, -signum);
    }

    public int signum() {
        return signum;
    }

    // Modular arithmetic.

    public BigInteger mod(BigInteger m) {
        if (m.signum <= 0) throw new ArithmeticException("BigInteger: modulus not positive");
        BigInteger r = remainder(m);
        return r.signum >= 0 ? r : r.add(m);
    }

    public BigInteger modPow(BigInteger exponent, BigInteger m) {
        if (m.signum <= 0) throw new ArithmeticException("BigInteger: modulus not positive");
        if (exponent.signum == 0) return m.equals(ONE) ? ZERO : ONE;
        if (equals(ONE)) return m.equals(ONE) ? ZERO : ONE;
        if (signum == 0 && exponent.signum > 0) return ZERO;
        boolean invert = exponent.signum < 0;
        if (invert) exponent = exponent.negate();
        BigInteger base = signum < 0 || compareTo(m) >= 0 ? mod(m) : this;
        BigInteger result;
        if (m.testBit(0)) {
            result = base.oddModPow(exponent, m);
        } else {
            // m = m1 * 2^p with m1 odd: the two residues joined by the Chinese remainder theorem.
            int p = m.getLowestSetBit();
            BigInteger m1 = m.shiftRight(p);
            BigInteger m2 = ONE.shiftLeft(p);
            BigInteger a1 = m1.equals(ONE) ? ZERO : base.mod(m1).oddModPow(exponent, m1);
            BigInteger a2 = base.modPow2(exponent, p);
            BigInteger y1 = m2.modInverse(m1);
            BigInteger y2 = m1.modInverse(m2);
            result = a1.multiply(m2).multiply(y1).add(a2.multiply(m1).multiply(y2)).mod(m);
        }
        return invert ? result.modInverse(m) : result;
    }

    /** this^e mod 2^p. */
    private BigInteger modPow2(BigInteger e, int p) {
        BigInteger mask = ONE.shiftLeft(p).subtract(ONE);
        BigInteger result = ONE, b = this.and(mask);
        for (int i = e.bitLength() - 1; i >= 0; i--) {
            result = result.multiply(result).and(mask);
            if (e.testBit(i)) result = result.multiply(b).and(mask);
        }
        return result;
    }

    /** this^e mod m for an odd m and 0 <= this < m, in Montgomery form (R = 2^(32 len)). */
    private BigInteger oddModPow(BigInteger e, BigInteger m) {
        int len = m.mag.length;
        int inv = -MutableBigInteger.inverseMod32(m.mag[len - 1]);
        int[] mod = m.mag;
        int[] b = padded(shiftLeft(32 * len).mod(m).mag, len);
        int[] one = padded(ONE.shiftLeft(32 * len).mod(m).mag, len);
        // A window of 4 bits: the odd powers b, b^3, ..., b^15.
        int[][] table = new int[8][];
        table[0] = b;
        int[] b2 = montSquare(b, mod, len, inv);
        for (int i = 1; i < 8; i++)
            table[i] = montMultiply(table[i - 1], b2, mod, len, inv);
        int[] result = one;
        int i = e.bitLength() - 1;
        boolean started = false;
        while (i >= 0) {
            if (!e.testBit(i)) {
                if (started) result = montSquare(result, mod, len, inv);
                i--;
                continue;
            }
            // The longest window of at most 4 bits from i down that ends in a one bit.
            int low = Math.max(i - 3, 0);
            while (!e.testBit(low))
                low++;
            int value = 0;
            for (int k = i; k >= low; k--) {
                if (started) result = montSquare(result, mod, len, inv);
                value = (value << 1) | (e.testBit(k) ? 1 : 0);
            }
            result = started ? montMultiply(result, table[value >> 1], mod, len, inv) : table[value >> 1];
            started = true;
            i = low - 1;
        }
        // Out of Montgomery form.
        int[] t = new int[2 * len];
        System.arraycopy(result, 0, t, len, len);
        montReduce(t, mod, len, inv);
        int[] r = new int[len];
        System.arraycopy(t, 0, r, 0, len);
        return new BigInteger(trustedStripLeadingZeroInts(r), 1);
    }

    private static int[] padded(int[] m, int len) {
        if (m.length == len) return m;
        int[] r = new int[len];
        System.arraycopy(m, 0, r, len - m.length, m.length);
        return r;
    }

    private int[] montMultiply(int[] a, int[] b, int[] mod, int len, int inv) {
        int[] t = multiplyToLen(a, len, b, len, null);
        montReduce(t, mod, len, inv);
        int[] r = new int[len];
        System.arraycopy(t, 0, r, 0, len);
        return r;
    }

    private static int[] montSquare(int[] a, int[] mod, int len, int inv) {
        int[] t = squareToLen(a, len, null);
        montReduce(t, mod, len, inv);
        int[] r = new int[len];
        System.arraycopy(t, 0, r, 0, len);
        return r;
    }

    public BigInteger modInverse(BigInteger m) {
        if (m.signum != 1) throw new ArithmeticException("BigInteger: modulus not positive");
        if (m.equals(ONE)) return ZERO;
        BigInteger a = mod(m);
        // Extended Euclid: s * a = r (mod m) kept along the remainders.
        BigInteger r0 = m, r1 = a, s0 = ZERO, s1 = ONE;
        while (r1.signum != 0) {
            BigInteger[] qr = r0.divideAndRemainder(r1);
            BigInteger s2 = s0.subtract(qr[0].multiply(s1));
            r0 = r1;
            r1 = qr[1];
            s0 = s1;
            s1 = s2;
        }
        if (!r0.equals(ONE)) throw new ArithmeticException("BigInteger not invertible.");
        return s0.mod(m);
    }

    // Shifts.

    public BigInteger shiftLeft(int n) {
        if (signum == 0) return ZERO;
        if (n == 0) return this;
        if (n < 0) return n == Integer.MIN_VALUE ? shiftRight(Integer.MAX_VALUE).shiftRight(1) : shiftRight(-n);
        int[] copy = new int[mag.length];
        System.arraycopy(mag, 0, copy, 0, mag.length);
        return new BigInteger(leftShift(copy, copy.length, n), signum);
    }

    public BigInteger shiftRight(int n) {
        if (n == 0 || signum == 0) return this;
        if (n < 0) return n == Integer.MIN_VALUE ? shiftLeft(Integer.MAX_VALUE).shiftLeft(1) : shiftLeft(-n);
        if (signum < 0) return not().shiftRight(n).not(); // rounds toward negative infinity
        int nInts = n >>> 5, nBits = n & 31;
        if (nInts >= mag.length) return ZERO;
        int len = mag.length - nInts;
        int[] m = new int[len];
        System.arraycopy(mag, 0, m, 0, len);
        if (nBits != 0) primitiveRightShift(m, len, nBits);
        return new BigInteger(trustedStripLeadingZeroInts(m), 1);
    }

    // Bits, in two's complement of unbounded length.

    /** Word n of the two's complement, counted from the least significant (0). */
    private int getInt(int n) {
        if (n < 0) return 0;
        if (n >= mag.length) return signum < 0 ? -1 : 0;
        int w = mag[mag.length - n - 1];
        if (signum >= 0) return w;
        return n <= firstNonzeroIntNum() ? -w : ~w;
    }

    private int firstNonzeroIntNum() {
        int i = mag.length - 1;
        while (i > 0 && mag[i] == 0)
            i--;
        return mag.length - i - 1;
    }

    /** Words for the two's complement, with room for the sign. */
    private int intLength() {
        return (bitLength() >>> 5) + 1;
    }

    public BigInteger and(BigInteger val) {
        int[] r = new int[Math.max(intLength(), val.intLength())];
        for (int i = 0; i < r.length; i++)
            r[i] = getInt(r.length - i - 1) & val.getInt(r.length - i - 1);
        return new BigInteger(r);
    }

    public BigInteger or(BigInteger val) {
        int[] r = new int[Math.max(intLength(), val.intLength())];
        for (int i = 0; i < r.length; i++)
            r[i] = getInt(r.length - i - 1) | val.getInt(r.length - i - 1);
        return new BigInteger(r);
    }

    public BigInteger xor(BigInteger val) {
        int[] r = new int[Math.max(intLength(), val.intLength())];
        for (int i = 0; i < r.length; i++)
            r[i] = getInt(r.length - i - 1) ^ val.getInt(r.length - i - 1);
        return new BigInteger(r);
    }

    public BigInteger not() {
        int[] r = new int[intLength()];
        for (int i = 0; i < r.length; i++)
            r[i] = ~getInt(r.length - i - 1);
        return new BigInteger(r);
    }

    public BigInteger andNot(BigInteger val) {
        int[] r = new int[Math.max(intLength(), val.intLength())];
        for (int i = 0; i < r.length; i++)
            r[i] = getInt(r.length - i - 1) & ~val.getInt(r.length - i - 1);
        return new BigInteger(r);
    }

    public boolean testBit(int n) {
        if (n < 0) throw new ArithmeticException("Negative bit address");
        return (getInt(n >>> 5) & (1 << (n & 31))) != 0;
    }

    private BigInteger changeBit(int n, int how) {
        if (n < 0) throw new ArithmeticException("Negative bit address");
        int word = n >>> 5;
        int[] r = new int[Math.max(intLength(), word + 2)];
        for (int i = 0; i < r.length; i++)
            r[r.length - i - 1] = getInt(i);
        int bit = 1 << (n & 31);
        int at = r.length - word - 1;
        if (how == 0) r[at] |= bit;
        else if (how == 1) r[at] &= ~bit;
        else r[at] ^= bit;
        return new BigInteger(r);
    }

    public BigInteger setBit(int n) {
        return changeBit(n, 0);
    }

    public BigInteger clearBit(int n) {
        return changeBit(n, 1);
    }

    public BigInteger flipBit(int n) {
        return changeBit(n, 2);
    }

    public int getLowestSetBit() {
        if (lowestSetBit == -2) {
            if (signum == 0) {
                lowestSetBit = -1;
            } else {
                int i = mag.length - 1;
                while (mag[i] == 0)
                    i--;
                int w = mag[i], z = 0;
                while ((w & 1) == 0) {
                    w >>>= 1;
                    z++;
                }
                lowestSetBit = ((mag.length - 1 - i) << 5) + z;
            }
        }
        return lowestSetBit;
    }

    public int bitCount() {
        if (bitCount == -1) {
            int bc = 0;
            for (int i = 0; i < mag.length; i++)
                bc += bitCnt(mag[i]);
            if (signum < 0) bc += getLowestSetBit() - 1; // the ones of |x| - 1
            bitCount = bc;
        }
        return bitCount;
    }

    // Primes.

    /** The first integer above this one that is probably prime (with certainty 100). */
    public BigInteger nextProbablePrime() {
        if (signum < 0) throw new ArithmeticException("start < 0: " + this);
        BigInteger two = valueOf(2);
        if (signum == 0 || equals(ONE)) return two;
        BigInteger n = add(ONE);
        if (!n.testBit(0)) n = n.add(ONE);
        while (!n.isProbablePrime(100)) n = n.add(two);
        return n;
    }

    public boolean isProbablePrime(int certainty) {
        if (certainty <= 0) return true;
        BigInteger w = abs();
        if (w.equals(TWO)) return true;
        if (!w.testBit(0) || w.equals(ONE)) return false;
        if (w.bitLength() <= 31) {
            int n = w.mag[0];
            for (int d = 3; (long) d * d <= n; d += 2)
                if (n % d == 0) return false;
            return true;
        }
        int[] small = {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};
        for (int i = 0; i < small.length; i++)
            if (w.remainder(valueOf(small[i])).signum == 0) return false;
        return w.passesMillerRabin(Math.min((certainty + 1) / 2, 50));
    }

    private boolean passesMillerRabin(int rounds) {
        BigInteger minusOne = subtract(ONE);
        int a = minusOne.getLowestSetBit();
        BigInteger m = minusOne.shiftRight(a);
        Random rnd = new Random();
        for (int i = 0; i < rounds; i++) {
            BigInteger b;
            do {
                b = new BigInteger(bitLength(), rnd);
            } while (b.compareTo(ONE) <= 0 || b.compareTo(this) >= 0);
            int j = 0;
            BigInteger z = b.modPow(m, this);
            while (!((j == 0 && z.equals(ONE)) || z.equals(minusOne))) {
                if (j > 0 && z.equals(ONE) || ++j == a) return false;
                z = z.modPow(TWO, this);
            }
        }
        return true;
    }

    // Comparison and conversion.

    public int compareTo(BigInteger val) {
        if (signum != val.signum) return signum > val.signum ? 1 : -1;
        return signum * intArrayCmp(mag, val.mag);
    }

    public int compareTo(Object o) {
        return compareTo((BigInteger) o);
    }

    public boolean equals(Object x) {
        if (x == this) return true;
        if (!(x instanceof BigInteger)) return false;
        BigInteger b = (BigInteger) x;
        if (b.signum != signum || b.mag.length != mag.length) return false;
        for (int i = 0; i < mag.length; i++)
            if (mag[i] != b.mag[i]) return false;
        return true;
    }

    public BigInteger min(BigInteger val) {
        return compareTo(val) < 0 ? this : val;
    }

    public BigInteger max(BigInteger val) {
        return compareTo(val) > 0 ? this : val;
    }

    public int hashCode() {
        int h = 0;
        for (int i = 0; i < mag.length; i++)
            h = 31 * h + mag[i];
        return h * signum;
    }

    public String toString(int radix) {
        if (signum == 0) return "0";
        if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) radix = 10;
        int per = digitsPerInt[radix], divisor = intRadix[radix];
        StringBuffer groups = new StringBuffer();
        MutableBigInteger a = new MutableBigInteger(mag), q = new MutableBigInteger();
        String[] parts = new String[mag.length * 32 / per + 2];
        int n = 0;
        for (;;) {
            a.divideOneWord(divisor, q);
            int rem = a.intLen == 0 ? 0 : a.value[0];
            parts[n++] = Integer.toString(rem, radix);
            if (q.intLen == 0) break;
            a.copyValue(q);
        }
        if (signum < 0) groups.append('-');
        groups.append(parts[n - 1]);
        for (int i = n - 2; i >= 0; i--) {
            for (int z = parts[i].length(); z < per; z++)
                groups.append('0');
            groups.append(parts[i]);
        }
        return groups.toString();
    }

    public String toString() {
        return toString(10);
    }

    public byte[] toByteArray() {
        int byteLen = bitLength() / 8 + 1;
        byte[] result = new byte[byteLen];
        int next = 0;
        for (int i = byteLen - 1, copied = 4, index = 0; i >= 0; i--) {
            if (copied == 4) {
                next = getInt(index++);
                copied = 1;
            } else {
                next >>>= 8;
                copied++;
            }
            result[i] = (byte) next;
        }
        return result;
    }

    public int intValue() {
        return getInt(0);
    }

    public long longValue() {
        return ((long) getInt(1) << 32) | (getInt(0) & LONG_MASK);
    }

    public float floatValue() {
        return (float) Double.longBitsToDouble(roundedBits(24, 127));
    }

    public double doubleValue() {
        return Double.longBitsToDouble(roundedBits(53, 1023));
    }

    /**
     * The value rounded to nearest even with the precision given, as the bits of a double (or,
     * for a float's precision, a double that holds the float exactly).
     */
    private long roundedBits(int precision, int maxExponent) {
        long sign = signum < 0 ? 0x8000000000000000L : 0;
        if (signum == 0) return 0;
        int bits = abs().bitLength();
        if (bits - 1 > maxExponent) return sign | 0x7ff0000000000000L;
        BigInteger m = abs();
        int shift = bits - (precision + 1); // keep precision bits and one for rounding
        long top;
        boolean sticky = false;
        if (shift <= 0) {
            top = m.longValue() << -shift;
        } else {
            top = m.shiftRight(shift).longValue();
            sticky = m.getLowestSetBit() < shift;
        }
        boolean roundUp = (top & 1) != 0 && (sticky || (top & 2) != 0);
        top = (top >>> 1) + (roundUp ? 1 : 0);
        int exponent = bits - 1;
        if (top == (1L << precision)) {
            top >>>= 1;
            exponent++;
        }
        if (exponent > maxExponent) return sign | 0x7ff0000000000000L;
        // top has precision bits with its leading one; as a double: exponent and 52 fraction bits
        long fraction = (top << (53 - precision)) & 0xfffffffffffffL;
        return sign | ((long) (exponent + 1023) << 52) | fraction;
    }
}
