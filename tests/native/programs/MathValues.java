/**
 * Prints java.lang.Math's answers for seeded random arguments and the special values, one line
 * each: "FUNCTION ARG [ARG2] RESULT", the raw bits in hexadecimal (a double's 64 bits; round's
 * float argument and frem's operands and result as 32-bit float bits). math_expect.py checks
 * them against mpmath. Argument: the number of random arguments per function.
 */
public class MathValues {
    private static long state = 0x9e3779b97f4a7c15L;

    static long next() {
        state ^= state << 13;
        state ^= state >>> 7;
        state ^= state << 17;
        return state;
    }

    static double unit() {
        return (next() >>> 11) * (1.0 / 9007199254740992.0);
    }

    static double uniform(double lo, double hi) {
        return lo + (hi - lo) * unit();
    }

    /** A double of random sign, with a binary exponent from lo to hi and a random fraction. */
    static double binade(int lo, int hi) {
        int e = lo + (int) ((next() >>> 33) % (hi - lo + 1));
        long fraction = next() & 0xfffffffffffffL;
        long sign = next() & 0x8000000000000000L;
        if (e < -1022) { // subnormal: fewer fraction bits
            fraction >>>= (-1022 - e);
            return Double.longBitsToDouble(sign | fraction);
        }
        return Double.longBitsToDouble(sign | ((long) (e + 1023) << 52) | fraction);
    }

    /** Any finite double. */
    static double anyFinite() {
        for (;;) {
            double d = Double.longBitsToDouble(next());
            if (d == d && !Double.isInfinite(d)) return d;
        }
    }

    static final double[] SPECIAL = {
        0.0, -0.0, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NaN, 1.0, -1.0,
        0.5, -0.5, 2.0, -2.0, 3.0, -3.0, 1.5, 2.5, -2.5, 3.5, Double.MIN_VALUE, -Double.MIN_VALUE,
        Double.MAX_VALUE, -Double.MAX_VALUE, 2.2250738585072014E-308, Math.PI, -Math.PI,
        Math.PI / 2, Math.PI / 4, -Math.PI / 4, Math.E, 1e300, -1e300, 1e22, 1e-300, 0.1, 10.0,
        Double.longBitsToDouble(0x40862E42FEFA39EFL), Double.longBitsToDouble(0x40862E42FEFA39F0L),
        -745.1332191019411, -745.1332191019412, -746.0, 709.0, 0.9999999999999999,
        1.0000000000000002, 4503599627370496.5, 4503599627370497.0, 9007199254740993.0,
        6381956970095103.0 * Math.pow(2, 797), 1e-10, 0.49999999999999994, 1.0 / 3.0,
    };

    static String hex(double d) {
        return Long.toHexString(Double.doubleToRawLongBits(d));
    }

    static void one(String fn, double a) {
        double r;
        if (fn.equals("sin")) r = Math.sin(a);
        else if (fn.equals("cos")) r = Math.cos(a);
        else if (fn.equals("tan")) r = Math.tan(a);
        else if (fn.equals("asin")) r = Math.asin(a);
        else if (fn.equals("acos")) r = Math.acos(a);
        else if (fn.equals("atan")) r = Math.atan(a);
        else if (fn.equals("exp")) r = Math.exp(a);
        else if (fn.equals("log")) r = Math.log(a);
        else if (fn.equals("sqrt")) r = Math.sqrt(a);
        else if (fn.equals("floor")) r = Math.floor(a);
        else if (fn.equals("ceil")) r = Math.ceil(a);
        else if (fn.equals("rint")) r = Math.rint(a);
        else throw new Error(fn);
        System.out.println(fn + " " + hex(a) + " " + hex(r));
    }

    static void two(String fn, double a, double b) {
        double r;
        if (fn.equals("atan2")) r = Math.atan2(a, b);
        else if (fn.equals("pow")) r = Math.pow(a, b);
        else if (fn.equals("rem")) r = Math.IEEEremainder(a, b);
        else if (fn.equals("fmod")) r = a % b;
        else throw new Error(fn);
        System.out.println(fn + " " + hex(a) + " " + hex(b) + " " + hex(r));
    }

    static void roundFloat(float f) {
        System.out.println("roundf " + Integer.toHexString(Float.floatToRawIntBits(f)) + " "
                + Integer.toHexString(Math.round(f)));
    }

    static void roundDouble(double d) {
        System.out.println("roundd " + hex(d) + " " + Long.toHexString(Math.round(d)));
    }

    static void fmodFloat(float a, float b) {
        System.out.println("fmodf " + Integer.toHexString(Float.floatToRawIntBits(a)) + " "
                + Integer.toHexString(Float.floatToRawIntBits(b)) + " "
                + Integer.toHexString(Float.floatToRawIntBits(a % b)));
    }

    static double trigArgument() {
        switch ((int) (next() >>> 62)) {
        case 0: return uniform(-10, 10);
        case 1: return binade(-30, 30);
        case 2: return binade(-40, 1023);
        default: return anyFinite();
        }
    }

    static double unitArgument(boolean nearMinusOne) {
        switch ((int) (next() >>> 62)) {
        case 0: return uniform(-1, 1);
        case 1: return (nearMinusOne ? -1 : 1) * (1 - Math.abs(binade(-53, -1)));
        case 2: return binade(-60, -1);
        default: return uniform(-1.1, 1.1);
        }
    }

    public static void main(String[] args) {
        int n = args.length > 0 ? Integer.parseInt(args[0]) : 1000;
        String[] unary = {"sin", "cos", "tan", "asin", "acos", "atan", "exp", "log", "sqrt",
                          "floor", "ceil", "rint"};
        String[] binary = {"atan2", "pow", "rem", "fmod"};
        for (int i = 0; i < unary.length; i++)
            for (int j = 0; j < SPECIAL.length; j++)
                one(unary[i], SPECIAL[j]);
        for (int i = 0; i < binary.length; i++)
            for (int j = 0; j < SPECIAL.length; j++)
                for (int k = 0; k < SPECIAL.length; k++)
                    two(binary[i], SPECIAL[j], SPECIAL[k]);
        for (int i = 0; i < n; i++) {
            one("sin", trigArgument());
            one("cos", trigArgument());
            one("tan", trigArgument());
            one("asin", unitArgument(false));
            one("acos", unitArgument(i % 2 == 0));
            one("atan", (next() & 1) == 0 ? binade(-40, 80) : anyFinite());
            one("exp", (next() & 1) == 0 ? uniform(-746, 710) : binade(-60, 4));
            double l = Math.abs(anyFinite());
            if (i % 3 == 1) l = 1 + binade(-52, -1);
            if (i % 3 == 2) l = Math.abs(binade(-1074, 1023));
            one("log", l);
            one("sqrt", i % 2 == 0 ? Math.abs(anyFinite()) : Math.abs(binade(-1074, -1000)));
            double r = i % 3 == 0 ? anyFinite() : i % 3 == 1 ? uniform(-100, 100)
                    : (int) uniform(-100, 100) + 0.5;
            one("floor", r);
            one("ceil", r);
            one("rint", r);
            two("atan2", binade(-100, 100), binade(-100, 100));
            double x, y;
            switch (i % 4) {
            case 0: x = Math.abs(binade(-300, 300)); y = uniform(-3, 3); break;
            case 1: x = Math.abs(binade(-2, 2)); y = uniform(-300, 300); break;
            case 2: x = 1 + binade(-40, -10); y = binade(10, 50); break;
            default: x = -(double) (1 + (int) uniform(0, 20)); y = (int) uniform(-60, 60); break;
            }
            two("pow", x, y);
            double p = anyFinite(), q = (next() & 1) == 0 ? anyFinite() : binade(-5, 5);
            two("rem", p, q);
            two("fmod", p, q);
            if (i % 4 == 0) {
                float f = (next() & 1) == 0 ? Float.intBitsToFloat((int) next())
                        : (float) uniform(-1e6, 1e6);
                roundFloat(f);
                roundFloat((int) uniform(-1e4, 1e4) + 0.5f);
                roundDouble(i % 8 == 0 ? anyFinite() : (long) uniform(-1e12, 1e12) + 0.5);
                fmodFloat(Float.intBitsToFloat((int) next()), (float) binade(-3, 3));
            }
        }
        float[] floats = {0.49999997f, 0.5f, -0.5f, 2.5f, -2.5f, 1.5f, Float.NaN,
                          Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY, 3e9f, -3e9f, 8388609f,
                          16777215f, -0.49999997f, Float.MIN_VALUE, -0.0f};
        for (int i = 0; i < floats.length; i++)
            roundFloat(floats[i]);
        for (int i = 0; i < SPECIAL.length; i++)
            roundDouble(SPECIAL[i]);
        for (int i = 0; i < SPECIAL.length; i++)
            for (int j = 0; j < SPECIAL.length; j++)
                fmodFloat((float) SPECIAL[i], (float) SPECIAL[j]);
        System.out.println("end");
    }
}
