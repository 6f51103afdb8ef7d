/** Float, Double and Integer natives: bit conversions, formatting in every radix, parsing. */
public class NumbersTest {
    static void floats() {
        int[] nans = {0x7fc00000, 0x7f800001, 0x7fffffff, 0xffc00000, 0xff800001, 0x7fa00000};
        for (int i = 0; i < nans.length; i++) {
            float f = Float.intBitsToFloat(nans[i]);
            Check.eq("NaN " + i + " is NaN", f != f, true);
            Check.eq("floatToIntBits NaN " + i, Float.floatToIntBits(f), 0x7fc00000);
        }
        int[] bits = {0, 0x80000000, 0x3f800000, 0x7f800000, 0xff800000, 0x00000001, 0x807fffff,
                      0x7f7fffff, 0x00800000};
        for (int i = 0; i < bits.length; i++) {
            float f = Float.intBitsToFloat(bits[i]);
            Check.eq("float bits " + i, Float.floatToIntBits(f), bits[i]);
            Check.eq("raw float bits " + i, Float.floatToRawIntBits(f), bits[i]);
        }
        Check.eq("intBitsToFloat 1.0", Float.intBitsToFloat(0x3f800000) == 1.0f, true);
        Check.eq("-0.0f", Float.floatToIntBits(-0.0f), 0x80000000);
        Check.eq("infinity", Float.intBitsToFloat(0x7f800000) == Float.POSITIVE_INFINITY, true);
        Check.eq("smallest denormal", Float.intBitsToFloat(1) > 0 && Float.intBitsToFloat(1) / 2 == 0, true);
        Check.eq("float arithmetic survives the native", Float.intBitsToFloat(Float.floatToIntBits(0.1f)) * 10 == 1.0f, true);
    }

    static void doubles() {
        long[] nans = {0x7ff8000000000000L, 0x7ff0000000000001L, 0xfff8000000000000L,
                       0x7fffffffffffffffL, 0xfff0000000000001L, 0x7ff4000000000000L};
        for (int i = 0; i < nans.length; i++) {
            double d = Double.longBitsToDouble(nans[i]);
            Check.eq("NaN " + i + " is NaN", d != d, true);
            Check.eq("doubleToLongBits NaN " + i, Double.doubleToLongBits(d), 0x7ff8000000000000L);
        }
        Check.eq("raw keeps a signalling NaN's payload",
                Double.doubleToRawLongBits(Double.longBitsToDouble(0x7ff0000000000001L)), 0x7ff0000000000001L);
        Check.eq("raw keeps a negative NaN", Double.doubleToRawLongBits(Double.longBitsToDouble(0xfff8000000000123L)),
                0xfff8000000000123L);
        long[] bits = {0, 0x8000000000000000L, 0x3ff0000000000000L, 0x7ff0000000000000L,
                       0xfff0000000000000L, 1, 0x800fffffffffffffL, 0x7fefffffffffffffL,
                       0x0010000000000000L, 0x400921fb54442d18L, 0x00000000ffffffffL, 0xc000000000000001L};
        for (int i = 0; i < bits.length; i++) {
            double d = Double.longBitsToDouble(bits[i]);
            Check.eq("double bits " + i, Double.doubleToLongBits(d), bits[i]);
            Check.eq("raw double bits " + i, Double.doubleToRawLongBits(d), bits[i]);
        }
        Check.eq("1.0", Double.doubleToLongBits(1.0), 0x3ff0000000000000L);
        Check.eq("-2.5", Double.doubleToLongBits(-2.5), 0xc004000000000000L);
        Check.eq("-0.0", Double.longBitsToDouble(0x8000000000000000L) == 0.0, true);
        Check.eq("-0.0 sign", 1 / Double.longBitsToDouble(0x8000000000000000L) < 0, true);
        Check.eq("pi", Double.longBitsToDouble(0x400921fb54442d18L) > 3.14159265358979, true);
        Check.eq("pi", Double.longBitsToDouble(0x400921fb54442d18L) < 3.14159265358980, true);
        Check.eq("denormal", Double.longBitsToDouble(1) / 2 == 0, true);
        Check.eq("1e300 * 10", Double.doubleToLongBits(Double.longBitsToDouble(Double.doubleToLongBits(1e300)) * 1e10),
                0x7ff0000000000000L);
    }

    /** Radix text by long division, apart from the natives. */
    static String expected(int i, int radix) {
        if (radix < 2 || radix > 36) radix = 10;
        long v = i;
        boolean negative = v < 0;
        if (negative) v = -v;
        String digits = "0123456789abcdefghijklmnopqrstuvwxyz";
        StringBuffer b = new StringBuffer();
        do {
            b.append(digits.charAt((int) (v % radix)));
            v /= radix;
        } while (v != 0);
        if (negative) b.append('-');
        return b.reverse().toString();
    }

    static void formatting() {
        String[][] decimal = {{"0", "0"}, {"-7", "-7"}, {"65536", "65536"}, {"65535", "65535"},
                              {"-65536", "-65536"}, {"100", "100"}, {"2147483647", "2147483647"},
                              {"-2147483648", "-2147483648"}, {"1000000", "1000000"}, {"-99", "-99"}};
        int[] values = {0, -7, 65536, 65535, -65536, 100, 2147483647, -2147483648, 1000000, -99};
        for (int i = 0; i < values.length; i++)
            Check.eq("toString(" + decimal[i][0] + ")", Integer.toString(values[i]), decimal[i][1]);
        Check.eq("toString(255, 16)", Integer.toString(255, 16), "ff");
        Check.eq("toString(-255, 16)", Integer.toString(-255, 16), "-ff");
        Check.eq("toString(MIN, 2) length", Integer.toString(Integer.MIN_VALUE, 2).length(), 33);
        Check.eq("toString(5, 37)", Integer.toString(5, 37), "5");
        Check.eq("toString(5, 1)", Integer.toString(35, 1), "35");
        Check.eq("toString(35, 36)", Integer.toString(35, 36), "z");
        int[] samples = {0, 1, -1, 2, 9, 10, 35, 36, 99, 100, 12345, -12345, 65535, 65536, 999999,
                         1 << 30, -(1 << 30), Integer.MAX_VALUE, Integer.MIN_VALUE, Integer.MIN_VALUE + 1};
        for (int radix = 1; radix <= 37; radix++)
            for (int i = 0; i < samples.length; i++)
                Check.eq("toString(" + samples[i] + ", " + radix + ")", Integer.toString(samples[i], radix),
                        expected(samples[i], radix));
        for (int i = -1000; i <= 1000; i += 7)
            Check.eq("toString(" + i + ")", Integer.toString(i), expected(i, 10));
        for (int i = 65000; i < 660000; i += 9973)
            Check.eq("toString(" + i + ")", Integer.toString(i), expected(i, 10));
    }

    static String parse(String s, int radix) {
        try {
            return Integer.toString(Integer.parseInt(s, radix));
        } catch (NumberFormatException e) {
            return "NFE " + e.getMessage();
        }
    }

    static void parsing() {
        String[][] cases = {
            {"2147483647", "10", "2147483647"}, {"2147483648", "10", "NFE invalid string 4"},
            {"-2147483648", "10", "-2147483648"}, {"-2147483649", "10", "NFE invalid string 4"},
            {"21474836470", "10", "NFE invalid string 3"}, {"-21474836480", "10", "NFE invalid string 3"},
            {"-", "10", "NFE invalid string 6"}, {"+5", "10", "NFE invalid string 1"},
            {"1a", "10", "NFE invalid string 2"}, {"1a", "16", "26"}, {"", "10", "NFE invalid string 5"},
            {"5", "37", "NFE invalid radix"}, {"5", "1", "NFE invalid radix"}, {"0", "2", "0"},
            {"-0", "10", "0"}, {"z", "36", "35"}, {"Z", "36", "35"}, {"-ff", "16", "-255"},
            {"7fffffff", "16", "2147483647"}, {"-80000000", "16", "-2147483648"}, {"80000000", "16", "NFE invalid string 3"}, {"2147483649", "10", "NFE invalid string 4"},
            {"\u0663\u0664", "10", "34"}, {"\uff11\uff12", "10", "12"}, {"\uff41", "16", "10"},
            {"12 ", "10", "NFE invalid string 2"}, {" 12", "10", "NFE invalid string 1"},
            {"--1", "10", "NFE invalid string 1"}, {"2", "2", "NFE invalid string 1"},
            {"1111111111111111111111111111111", "2", "2147483647"},
            {"10000000000000000000000000000000", "2", "NFE invalid string 3"},
            {"00000000000000000000000000000000000000001", "10", "1"},
        };
        for (int i = 0; i < cases.length; i++)
            Check.eq("parseInt(\"" + cases[i][0] + "\", " + cases[i][1] + ")", parse(cases[i][0], Integer.parseInt(cases[i][1])),
                    cases[i][2]);
        Check.eq("parseInt(null)", parse(null, 10), "NFE null");
        Check.eq("null before radix", parse(null, 99), "NFE null");
        Check.eq("radix before empty", parse("", 99), "NFE invalid radix");
        // a lone minus in a String that does not start its char array
        String minus = "5-".substring(1);
        Check.eq("lone minus in a substring", parse(minus, 10), "NFE invalid string 6");
        Check.eq("digits of a substring", parse("xx-42xx".substring(2, 5), 10), "-42");
    }

    public static void main(String[] args) {
        floats();
        doubles();
        formatting();
        parsing();
        Check.done();
    }
}
