package java.lang;

/**
 * The numeric functions that need no transcendental arithmetic: absolute values, minima and
 * maxima, rounding, the correctly rounded square root and random numbers.
 */
public final class Math {
    private Math() {}
    public static final double E = 2.7182818284590452354;
    public static final double PI = 3.14159265358979323846;

    public static int abs(int a) { return a < 0 ? -a : a; }
    public static long abs(long a) { return a < 0 ? -a : a; }
    public static float abs(float a) { return Float.intBitsToFloat(Float.floatToRawIntBits(a) & 0x7fffffff); }
    public static double abs(double a) {
        return Double.longBitsToDouble(Double.doubleToRawLongBits(a) & 0x7fffffffffffffffL);
    }
    public static int max(int a, int b) { return a >= b ? a : b; }
    public static int min(int a, int b) { return a <= b ? a : b; }
    public static long max(long a, long b) { return a >= b ? a : b; }
    public static long min(long a, long b) { return a <= b ? a : b; }
    public static float max(float a, float b) {
        if (a != a) return a;
        if (a == 0.0f && b == 0.0f && Float.floatToRawIntBits(a) == 0x80000000) return b;
        return a >= b ? a : b;
    }
    public static float min(float a, float b) {
        if (a != a) return a;
        if (a == 0.0f && b == 0.0f && Float.floatToRawIntBits(b) == 0x80000000) return b;
        return a <= b ? a : b;
    }
    public static double max(double a, double b) {
        if (a != a) return a;
        if (a == 0.0d && b == 0.0d && Double.doubleToRawLongBits(a) == 0x8000000000000000L) return b;
        return a >= b ? a : b;
    }
    public static double min(double a, double b) {
        if (a != a) return a;
        if (a == 0.0d && b == 0.0d && Double.doubleToRawLongBits(b) == 0x8000000000000000L) return b;
        return a <= b ? a : b;
    }

    private static final double TWO52 = 4503599627370496.0;

    public static double rint(double a) {
        double m = abs(a);
        if (!(m < TWO52)) return a;
        double r = (TWO52 + m) - TWO52;
        return a < 0 || Double.doubleToRawLongBits(a) < 0 ? -r : r;
    }
    public static double floor(double a) {
        if (!(abs(a) < TWO52) || a == 0) return a;
        double r = (double) (long) a;
        if (a < 0 && r != a) r -= 1;
        return r == 0 && a < 0 ? -0.0 : r;
    }
    public static double ceil(double a) {
        if (!(abs(a) < TWO52) || a == 0) return a;
        double r = (double) (long) a;
        if (a > 0 && r != a) r += 1;
        return r == 0 && a < 0 ? -0.0 : r;
    }
    public static int round(float a) { return (int) floor(a + 0.5f); }
    public static long round(double a) { return (long) floor(a + 0.5d); }

    public static double toRadians(double angdeg) { return angdeg / 180.0 * PI; }
    public static double toDegrees(double angrad) { return angrad * 180.0 / PI; }

    private static java.util.Random generator;
    public static synchronized double random() {
        if (generator == null) generator = new java.util.Random();
        return generator.nextDouble();
    }

    /** The square root, correctly rounded: Newton's steps, then an exact check of the rounding. */
    public static double sqrt(double a) {
        if (a != a || a < 0) return Double.NaN;
        if (a == 0 || a == Double.POSITIVE_INFINITY) return a;
        double scale = 1;
        if (a < 2.2250738585072014E-308) { a *= 18014398509481984.0; scale = 1.0 / 134217728.0; }
        long bits = Double.doubleToRawLongBits(a);
        double y = Double.longBitsToDouble((bits >> 1) + (1022L << 51));
        for (int i = 0; i < 6; i++) y = 0.5 * (y + a / y);
        long am = (bits & 0xfffffffffffffL) | (1L << 52);
        int ae = (int) (bits >>> 52) - 1075;
        long yb = Double.doubleToRawLongBits(y);
        for (;;) {
            long ym = (yb & 0xfffffffffffffL) | (1L << 52);
            int ye = (int) (yb >>> 52) - 1075;
            // (2ym + 1)^2 * 2^(2ye - 2) against am * 2^ae
            if (compareSquare(2 * ym + 1, 2 * ye - 2, am, ae) < 0) { yb++; continue; }
            long lower = (yb & 0xfffffffffffffL) == 0 ? 4 * ym - 1 : 2 * ym - 1;
            int lowerE = (yb & 0xfffffffffffffL) == 0 ? 2 * ye - 4 : 2 * ye - 2;
            if (compareSquare(lower, lowerE, am, ae) > 0) { yb--; continue; }
            break;
        }
        return Double.longBitsToDouble(yb) * scale;
    }

    /** Compares m^2 * 2^e with n * 2^f. */
    private static int compareSquare(long m, int e, long n, int f) {
        Nat left = Nat.mul(Nat.of(m), Nat.of(m)), right = Nat.of(n);
        if (e > f) left.shl(e - f);
        else right.shl(f - e);
        return Nat.cmp(left, right);
    }
}
