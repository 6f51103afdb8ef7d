package java.lang;

/**
 * A non-negative integer of any size for exact decimal conversions: 32-bit words, least
 * significant first. Operations named as verbs change the number in place; mul and add make a new
 * one.
 */
final class Nat {
    private static final long M = 0xffffffffL;
    int[] w;
    int n;

    Nat(int capacity) { w = new int[capacity < 2 ? 2 : capacity]; }

    static Nat of(long v) {
        Nat a = new Nat(4);
        a.w[0] = (int) v;
        a.w[1] = (int) (v >>> 32);
        a.n = a.w[1] != 0 ? 2 : (a.w[0] != 0 ? 1 : 0);
        return a;
    }

    Nat copy() {
        Nat c = new Nat(n + 2);
        System.arraycopy(w, 0, c.w, 0, n);
        c.n = n;
        return c;
    }

    private void room(int m) {
        if (w.length < m) {
            int[] b = new int[m + 4];
            System.arraycopy(w, 0, b, 0, n);
            w = b;
        }
    }

    private void trim() {
        while (n > 0 && w[n - 1] == 0) n--;
    }

    boolean isZero() { return n == 0; }

    /** this = this * m + add, both taken as unsigned. */
    Nat mulAdd(int m, int add) {
        long carry = add & M, mm = m & M;
        for (int i = 0; i < n; i++) {
            long t = (w[i] & M) * mm + carry;
            w[i] = (int) t;
            carry = t >>> 32;
        }
        if (carry != 0) {
            room(n + 1);
            w[n++] = (int) carry;
        }
        return this;
    }

    Nat shl(int bits) {
        if (n == 0 || bits == 0) return this;
        int words = bits >>> 5, b = bits & 31;
        room(n + words + 1);
        int hi = b == 0 ? 0 : w[n - 1] >>> (32 - b);
        for (int i = n - 1; i > 0; i--)
            w[i + words] = b == 0 ? w[i] : (w[i] << b) | (w[i - 1] >>> (32 - b));
        w[words] = w[0] << b;
        for (int i = 0; i < words; i++) w[i] = 0;
        n += words;
        if (hi != 0) w[n++] = hi;
        return this;
    }

    /** this -= b, where b <= this. */
    Nat sub(Nat b) {
        long borrow = 0;
        for (int i = 0; i < n; i++) {
            long t = (w[i] & M) - (i < b.n ? b.w[i] & M : 0) - borrow;
            w[i] = (int) t;
            borrow = t < 0 ? 1 : 0;
        }
        trim();
        return this;
    }

    static Nat add(Nat a, Nat b) {
        if (a.n < b.n) { Nat t = a; a = b; b = t; }
        Nat c = new Nat(a.n + 1);
        long carry = 0;
        for (int i = 0; i < a.n; i++) {
            long t = (a.w[i] & M) + (i < b.n ? b.w[i] & M : 0) + carry;
            c.w[i] = (int) t;
            carry = t >>> 32;
        }
        c.n = a.n;
        if (carry != 0) c.w[c.n++] = (int) carry;
        return c;
    }

    static Nat mul(Nat a, Nat b) {
        Nat c = new Nat(a.n + b.n + 1);
        for (int i = 0; i < a.n; i++) {
            long ai = a.w[i] & M, carry = 0;
            if (ai == 0) continue;
            for (int j = 0; j < b.n; j++) {
                long t = ai * (b.w[j] & M) + (c.w[i + j] & M) + carry;
                c.w[i + j] = (int) t;
                carry = t >>> 32;
            }
            c.w[i + b.n] = (int) carry;
        }
        c.n = a.n + b.n;
        c.trim();
        return c;
    }

    static int cmp(Nat a, Nat b) {
        if (a.n != b.n) return a.n < b.n ? -1 : 1;
        for (int i = a.n - 1; i >= 0; i--) {
            if (a.w[i] != b.w[i]) return (a.w[i] & M) < (b.w[i] & M) ? -1 : 1;
        }
        return 0;
    }

    private static final int BLOCK = 27;
    private static final Nat[] blocks = new Nat[64];

    /** A new number 5^e. */
    static Nat pow5(int e) {
        long small = 1;
        for (int i = e % BLOCK; i > 0; i--) small *= 5;
        int j = e / BLOCK;
        if (j == 0) return of(small);
        if (j >= blocks.length) {
            Nat r = of(small);
            for (int i = 0; i < j; i++) r = mul(r, block(1));
            return r;
        }
        return mul(block(j), of(small));
    }

    private static Nat block(int j) {
        Nat b = blocks[j];
        if (b == null) {
            if (j == 1) {
                long p = 1;
                for (int i = 0; i < BLOCK; i++) p *= 5;
                b = of(p);
            } else {
                b = mul(block(j / 2), block(j - j / 2));
            }
            blocks[j] = b;
        }
        return b;
    }

    /** A new number 10^e. */
    static Nat pow10(int e) { return pow5(e).shl(e); }
}
