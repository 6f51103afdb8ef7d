package java.math;

/**
 * The working number of division, remainder and greatest common divisor: the magnitude
 * value[offset .. offset+intLen-1], most significant word first, changed in place. Its arithmetic
 * is native.
 */
class MutableBigInteger {
    int[] value;
    int intLen;
    int offset;

    MutableBigInteger() {
        value = new int[1];
        intLen = 0;
    }

    MutableBigInteger(int val) {
        value = new int[1];
        intLen = 1;
        value[0] = val;
    }

    /** A number of its own over a copy of the magnitude. */
    MutableBigInteger(int[] val) {
        value = new int[val.length];
        System.arraycopy(val, 0, value, 0, val.length);
        intLen = val.length;
    }

    MutableBigInteger(BigInteger b) {
        this(b.mag);
    }

    MutableBigInteger(MutableBigInteger val) {
        intLen = val.intLen;
        value = new int[intLen == 0 ? 1 : intLen];
        System.arraycopy(val.value, val.offset, value, 0, intLen);
    }

    native void clear();
    native int compare(MutableBigInteger b);
    native int getLowestSetBit();
    native void normalize();
    native void copyValue(MutableBigInteger val);
    native void rightShift(int n);
    native void leftShift(int n);
    private native int divadd(int[] a, int[] result, int offset);
    private native int mulsub(int[] q, int[] a, int x, int len, int offset);
    private native void primitiveRightShift(int n);
    private native void primitiveLeftShift(int n);
    native void add(MutableBigInteger addend);
    native int subtract(MutableBigInteger b);
    private native int difference(MutableBigInteger b);
    native void multiply(MutableBigInteger y, MutableBigInteger z);
    native void mul(int y, MutableBigInteger z);
    native void divideOneWord(int divisor, MutableBigInteger quotient);
    native void divide(MutableBigInteger b, MutableBigInteger quotient, MutableBigInteger rem);
    private native void divWord(int[] result, long n, int d);
    private native MutableBigInteger binaryGCD(MutableBigInteger v);
    private native int binaryGcd(int a, int b);

    boolean isZero() {
        return intLen == 0;
    }

    boolean isOne() {
        return intLen == 1 && value[offset] == 1;
    }

    boolean isOdd() {
        return intLen != 0 && (value[offset + intLen - 1] & 1) == 1;
    }

    /** The words in use as a stripped magnitude array of their own. */
    int[] magnitude() {
        int start = offset, len = intLen;
        while (len > 0 && value[start] == 0) {
            start++;
            len--;
        }
        int[] m = new int[len];
        System.arraycopy(value, start, m, 0, len);
        return m;
    }

    BigInteger toBigInteger(int sign) {
        int[] m = magnitude();
        if (m.length == 0 || sign == 0) return BigInteger.ZERO;
        return new BigInteger(m, sign);
    }

    /** The greatest common divisor: Euclid's remainders while the lengths differ, then binary. */
    MutableBigInteger hybridGCD(MutableBigInteger b) {
        MutableBigInteger a = this;
        while (b.intLen != 0) {
            if (Math.abs(a.intLen - b.intLen) < 2) return a.binaryGCD(b);
            MutableBigInteger q = new MutableBigInteger(), r = new MutableBigInteger();
            a.divide(b, q, r);
            a = b;
            b = r;
        }
        return a;
    }

    /** The inverse of an odd word modulo 2^32, by Newton's steps. */
    static int inverseMod32(int val) {
        int t = val;
        t *= 2 - val * t;
        t *= 2 - val * t;
        t *= 2 - val * t;
        t *= 2 - val * t;
        return t;
    }

    public String toString() {
        return toBigInteger(1).toString();
    }
}
