// Integer and long overflow, division, shifts, conversions and comparisons of floats and doubles.
public class Arith {
    static int zero = 0;
    static long lzero = 0;

    static void show(String what, int v) { System.out.println(what + " " + v); }
    static void show(String what, long v) { System.out.println(what + " " + v); }
    static void bits(String what, float f) { show(what, Float.floatToRawIntBits(f)); }
    static void bits(String what, double d) { show(what, Double.doubleToRawLongBits(d)); }

    static String raised(int a, int b, boolean rem) {
        try {
            return Integer.toString(rem ? a % b : a / b);
        } catch (ArithmeticException e) {
            return e.getClass().getName();
        }
    }

    static String raisedLong(long a, long b, boolean rem) {
        try {
            return Long.toString(rem ? a % b : a / b);
        } catch (ArithmeticException e) {
            return e.getClass().getName();
        }
    }

    long lfield;
    double dfield;
    static long lstatic;
    static double dstatic;

    // Longs and doubles through every place a pair of words is kept (locals past the short
    // forms, fields, statics, arrays, a compound assignment on an element), the long bitwise
    // operations, and each integer branch on both sides of its edge.
    static void pairs() {
        long[] longs = {Long.MIN_VALUE, -1L, 0L, 1L, 0x7FFFFFFF80000001L, Long.MAX_VALUE};
        for (int i = 0; i < longs.length; i++)
            for (int j = 0; j < longs.length; j++) {
                long a = longs[i], b = longs[j];
                show("and " + i + j, a & b);
                show("or " + i + j, a | b);
                show("xor " + i + j, a ^ b);
            }
        Arith o = new Arith();
        long[] la = new long[3];
        double[] da = new double[3];
        int x0 = 1, x1 = 2, x2 = 3, x3 = 4;
        long l4 = 0x1234567890ABCDEFL;
        double d6 = -1.25e-300;
        for (int k = 0; k < 3; k++) {
            o.lfield = l4 + k;
            o.dfield = d6 * k;
            lstatic = o.lfield ^ -1L;
            dstatic = o.dfield + 0.5;
            la[k] = lstatic;
            la[k] += l4;
            da[k] = dstatic;
            da[k] *= d6;
            l4 = la[k] - 3;
            d6 = da[k] + d6;
            show("pair l " + k, l4);
            bits("pair d " + k, d6);
        }
        show("locals", x0 + x1 + x2 + x3);
        int[] ints = {Integer.MIN_VALUE, -1, 0, 1, Integer.MAX_VALUE};
        for (int i = 0; i < ints.length; i++) {
            int v = ints[i];
            int z = (v == 0 ? 1 : 0) | (v != 0 ? 2 : 0) | (v < 0 ? 4 : 0) | (v >= 0 ? 8 : 0)
                    | (v > 0 ? 16 : 0) | (v <= 0 ? 32 : 0);
            show("if " + i, z);
            for (int j = 0; j < ints.length; j++) {
                int w = ints[j];
                int c = (v == w ? 1 : 0) | (v != w ? 2 : 0) | (v < w ? 4 : 0) | (v >= w ? 8 : 0)
                        | (v > w ? 16 : 0) | (v <= w ? 32 : 0);
                show("icmp " + i + j, c);
            }
        }
    }

    public static void main(String[] args) {
        pairs();
        int max = Integer.MAX_VALUE, min = Integer.MIN_VALUE;
        long lmax = Long.MAX_VALUE, lmin = Long.MIN_VALUE;
        show("int overflow", max + 1);
        show("int mul", max * 3);
        show("long overflow", lmax + 1);
        show("long mul", lmax * 7);
        show("neg min", -min);
        show("lneg min", -lmin);
        System.out.println("min/-1 " + raised(min, -1, false) + " min%-1 " + raised(min, -1, true));
        System.out.println("x/0 " + raised(7, zero, false) + " x%0 " + raised(7, zero, true));
        System.out.println("lmin/-1 " + raisedLong(lmin, -1, false) + " lmin%-1 "
                           + raisedLong(lmin, -1, true));
        System.out.println("l/0 " + raisedLong(7, lzero, false) + " l%0 " + raisedLong(7, lzero, true));
        show("div neg", -7 / 2);
        show("rem neg", -7 % 2);
        show("ldiv neg", -7L / 2);
        show("lrem neg", -7L % -2);
        for (int s = -1; s <= 65; s += 11) {
            show("shl " + s, 0x12345678 << s);
            show("shr " + s, -0x12345678 >> s);
            show("ushr " + s, -0x12345678 >>> s);
            show("lshl " + s, 0x123456789ABCDEFL << s);
            show("lshr " + s, -0x123456789ABCDEFL >> s);
            show("lushr " + s, -0x123456789ABCDEFL >>> s);
        }
        float[] floats = {0.0f, -0.0f, 1.5f, -2.5f, 3e9f, -3e9f, 1e20f, -1e20f,
                          Float.NaN, Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY};
        for (int i = 0; i < floats.length; i++) {
            float f = floats[i];
            show("f2i " + i, (int) f);
            show("f2l " + i, (long) f);
            bits("f2d " + i, (double) f);
            show("f2c " + i, (char) f);
            show("f2b " + i, (byte) f);
            show("lt " + i, f < 1.0f ? 1 : 0);
            show("gt " + i, f > 1.0f ? 1 : 0);
            show("eq " + i, f == f ? 1 : 0);
        }
        double[] doubles = {0.0, -0.0, 1.5, -2.5, 3e9, -3e9, 1e20, -1e20, 9.3e18, -9.3e18,
                            Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY};
        for (int i = 0; i < doubles.length; i++) {
            double d = doubles[i];
            show("d2i " + i, (int) d);
            show("d2l " + i, (long) d);
            bits("d2f " + i, (float) d);
            show("dlt " + i, d < 1.0 ? 1 : 0);
            show("dge " + i, d >= 1.0 ? 1 : 0);
        }
        bits("drem", 10.5 % 3.0);
        bits("drem neg", -10.5 % 3.0);
        bits("drem inf", 5.0 % Double.POSITIVE_INFINITY);
        bits("drem zero", 5.0 % 0.0);
        bits("frem", 10.5f % 3.25f);
        bits("frem neg", -7.75f % 2.0f);
        bits("fdiv", 1.0f / 3.0f);
        bits("ddiv", 1.0 / 3.0);
        bits("dmul", 0.1 * 0.2);
        bits("fmul", 0.1f * 0.2f);
        bits("fadd small", 16777216.0f + 1.0f);
        bits("l2f", (float) 0x7FFFFFFFFFFFFFFFL);
        bits("l2d", (double) 0x1FFFFFFFFFFFFFL);
        bits("i2f", (float) 0x7FFFFFFF);
        bits("d2f round", (float) 1.00000017881393421514957253748434595763683319091796875);
        show("i2b", (byte) 200);
        show("i2s", (short) 40000);
        show("i2c", (char) -1);
        show("l2i", (int) 0x123456789L);
        show("lcmp", lmin < lmax ? 1 : 0);
        long acc = 1;
        for (int i = 0; i < 70; i++) acc = acc * 3 + i;
        show("acc", acc);
        int h = 0;
        for (int i = 0; i < 1000; i++) h = 31 * h + i;
        show("hash", h);
    }
}
