package java.lang;

/**
 * The basic numeric functions. The transcendental functions, the roundings, the square root and
 * the integer absolute values, maxima and minima are natives over the system's math library
 * (every result within one unit in the last place, the special values of IEEE 754); the float
 * and double maxima and minima, the float absolute value, the angle conversions and random are
 * here.
 */
public final class Math {
    private Math() {}
    public static final double E = 2.7182818284590452354;
    public static final double PI = 3.14159265358979323846;

    public static native double sin(double a);
    public static native double cos(double a);
    public static native double tan(double a);
    public static native double asin(double a);
    public static native double acos(double a);
    public static native double atan(double a);
    public static native double exp(double a);
    public static native double log(double a);
    public static native double sqrt(double a);
    public static native double IEEEremainder(double f1, double f2);
    public static native double ceil(double a);
    public static native double floor(double a);
    public static native double rint(double a);
    public static native double atan2(double y, double x);
    public static native double pow(double a, double b);

    /** floor(a + 0.5f), the sum taken in float precision, converted as a cast does. */
    public static native int round(float a);
    /** floor(a + 0.5), converted as a cast does. */
    public static native long round(double a);

    public static native int abs(int a);
    public static native long abs(long a);
    public static float abs(float a) { return Float.intBitsToFloat(Float.floatToRawIntBits(a) & 0x7fffffff); }
    public static native double abs(double a);

    public static native int max(int a, int b);
    public static native int min(int a, int b);
    public static native long max(long a, long b);
    public static native long min(long a, long b);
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

    public static double toRadians(double angdeg) { return angdeg / 180.0 * PI; }
    public static double toDegrees(double angrad) { return angrad * 180.0 / PI; }

    private static java.util.Random generator;
    public static synchronized double random() {
        if (generator == null) generator = new java.util.Random();
        return generator.nextDouble();
    }
}
