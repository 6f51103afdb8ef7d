/** java.lang.Math natives: the special values and edge cases, and drem and frem's signs. */
public class MathTest {
    static long bits(double d) {
        return Double.doubleToRawLongBits(d);
    }

    static void same(String what, double got, double want) {
        Check.eq(what, bits(got), bits(want));
    }

    static void nan(String what, double got) {
        Check.eq(what + " is NaN", got != got, true);
    }

    static final double INF = Double.POSITIVE_INFINITY;

    static void edges() {
        same("sin(PI)", Math.sin(Math.PI), 1.2246467991473532e-16);
        same("cos(0)", Math.cos(0.0), 1.0);
        // tan(1e300): within one unit of the exact 1.42144882387472449...
        long t = bits(Math.tan(1e300)) - 0x3ff6be411f37ac77L;
        Check.eq("tan(1e300) within one unit", t >= -1 && t <= 1, true);
        double threshold = Double.longBitsToDouble(0x40862E42FEFA39EFL);
        Check.eq("exp(overflow threshold) finite", Math.exp(threshold) < INF, true);
        same("exp(just above it)", Math.exp(Double.longBitsToDouble(0x40862E42FEFA39F0L)), INF);
        same("exp(-746)", Math.exp(-746.0), 0.0);
        Check.eq("exp(underflow threshold) not zero", Math.exp(-745.1332191019411) > 0, true);
        same("pow(2, 0.5) = sqrt(2)", Math.pow(2.0, 0.5), Math.sqrt(2.0));
        nan("pow(-8, 1/3)", Math.pow(-8.0, 1.0 / 3.0));
        same("pow(0, -1)", Math.pow(0.0, -1.0), INF);
        same("rint(2.5)", Math.rint(2.5), 2.0);
        same("rint(3.5)", Math.rint(3.5), 4.0);
        Check.eq("round(2.5)", Math.round(2.5), 3);
        Check.eq("round(-2.5)", Math.round(-2.5), -2);
        Check.eq("round(0.49999997f)", Math.round(0.49999997f), 1);
        Check.eq("round(0.49999999999999994)", Math.round(0.49999999999999994), 1);
        Check.eq("round(NaN)", Math.round(Double.NaN), 0);
        Check.eq("round(1e20f)", Math.round(1e20f), Integer.MAX_VALUE);
        Check.eq("round(-1e300)", Math.round(-1e300), Long.MIN_VALUE);
        Check.eq("abs(MIN_VALUE)", Math.abs(-2147483648), -2147483648);
        Check.eq("abs(long MIN_VALUE)", Math.abs(Long.MIN_VALUE), Long.MIN_VALUE);
        Check.eq("abs(-5L)", Math.abs(-5L), 5);
        same("abs(-0.0)", Math.abs(-0.0), 0.0);
        Check.eq("abs keeps a NaN's other bits",
                bits(Math.abs(Double.longBitsToDouble(0xfff8000000000123L))), 0x7ff8000000000123L);
        // The low words differ only: 0x80000000 is the larger as an unsigned word.
        long a = 0x0000000580000000L, b = 0x0000000500000001L;
        Check.eq("max(long) by the unsigned low word", Math.max(a, b), a);
        Check.eq("min(long) by the unsigned low word", Math.min(a, b), b);
        Check.eq("max(long) by the signed high word", Math.max(-1L, 1L), 1);
        Check.eq("min(long) by the signed high word", Math.min(0x8000000000000000L, 0x7fffffffffffffffL),
                0x8000000000000000L);
        Check.eq("max(int)", Math.max(-3, 2), 2);
        Check.eq("min(int)", Math.min(-2147483648, 2147483647), -2147483648);
    }

    static void specials() {
        double[] bad = {INF, -INF, Double.NaN};
        for (int i = 0; i < bad.length; i++) {
            nan("sin " + i, Math.sin(bad[i]));
            nan("cos " + i, Math.cos(bad[i]));
            nan("tan " + i, Math.tan(bad[i]));
        }
        same("sin(-0)", Math.sin(-0.0), -0.0);
        same("tan(-0)", Math.tan(-0.0), -0.0);
        nan("asin(1.5)", Math.asin(1.5));
        nan("acos(-1.5)", Math.acos(-1.5));
        same("atan(inf)", Math.atan(INF), Math.PI / 2);
        same("atan(-inf)", Math.atan(-INF), -Math.PI / 2);
        same("exp(inf)", Math.exp(INF), INF);
        same("exp(-inf)", Math.exp(-INF), 0.0);
        same("log(0)", Math.log(0.0), -INF);
        same("log(-0)", Math.log(-0.0), -INF);
        nan("log(-1)", Math.log(-1.0));
        same("sqrt(-0)", Math.sqrt(-0.0), -0.0);
        nan("sqrt(-1)", Math.sqrt(-1.0));
        same("pow(NaN, 0)", Math.pow(Double.NaN, 0.0), 1.0);
        nan("pow(NaN, 1)", Math.pow(Double.NaN, 1.0));
        nan("pow(-1, inf)", Math.pow(-1.0, INF));
        nan("pow(1, -inf)", Math.pow(1.0, -INF));
        same("pow(-0, 3)", Math.pow(-0.0, 3.0), -0.0);
        same("pow(-0, -3)", Math.pow(-0.0, -3.0), -INF);
        same("pow(-inf, 3)", Math.pow(-INF, 3.0), -INF);
        same("pow(-inf, -2)", Math.pow(-INF, -2.0), 0.0);
        same("pow(-2, 3)", Math.pow(-2.0, 3.0), -8.0);
        same("ceil(-0.5)", Math.ceil(-0.5), -0.0);
        same("floor(-0.0)", Math.floor(-0.0), -0.0);
        same("rint(-0.5)", Math.rint(-0.5), -0.0);
        same("floor(-0.5)", Math.floor(-0.5), -1.0);
        for (int i = 0; i < bad.length; i++) {
            same("ceil " + i, Math.ceil(bad[i]), bad[i]);
            same("floor " + i, Math.floor(bad[i]), bad[i]);
            same("rint " + i, Math.rint(bad[i]), bad[i]);
        }
        nan("IEEEremainder(3, 0)", Math.IEEEremainder(3.0, 0.0));
        nan("IEEEremainder(inf, 2)", Math.IEEEremainder(INF, 2.0));
        same("IEEEremainder(5, 2)", Math.IEEEremainder(5.0, 2.0), 1.0);
        same("IEEEremainder(7, 2)", Math.IEEEremainder(7.0, 2.0), -1.0);
        same("IEEEremainder(-4, 2)", Math.IEEEremainder(-4.0, 2.0), -0.0);
        same("atan2(0, -0)", Math.atan2(0.0, -0.0), Math.PI);
        same("atan2(-0, 1)", Math.atan2(-0.0, 1.0), -0.0);
        same("atan2(1, 0)", Math.atan2(1.0, 0.0), Math.PI / 2);
        same("StrictMath.sin agrees", StrictMath.sin(0.5), Math.sin(0.5));
    }

    static void remainders() {
        same("5.5 % 2.0", 5.5 % 2.0, 1.5);
        same("-5.5 % 2.0", -5.5 % 2.0, -1.5);
        same("5.5 % -2.0", 5.5 % -2.0, 1.5);
        same("-4.0 % 2.0", -4.0 % 2.0, -0.0);
        nan("1 % 0", 1.0 % 0.0);
        nan("inf % 1", INF % 1.0);
        same("3 % inf", 3.0 % INF, 3.0);
        same("1e300 % 1.1", 1e300 % 1.1, 1.0766272561428014);
        same("smallest % largest", Double.MIN_VALUE % Double.MAX_VALUE, Double.MIN_VALUE);
        Check.eq("5.5f % 2.0f", Float.floatToRawIntBits(5.5f % 2.0f), Float.floatToRawIntBits(1.5f));
        Check.eq("-5.5f % 2.0f", Float.floatToRawIntBits(-5.5f % 2.0f), Float.floatToRawIntBits(-1.5f));
        Check.eq("1e30f % 7f", Float.floatToRawIntBits(1e30f % 7f), Float.floatToRawIntBits(1.0f));
    }

    public static void main(String[] args) {
        edges();
        specials();
        remainders();
        Check.done();
    }
}
