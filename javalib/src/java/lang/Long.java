package java.lang;

/** A boxed long; its value is instance word 0 (and 1). */
public final class Long extends Number implements Comparable {
    public static final Class TYPE = Class.getPrimitiveClass("long");
    public static final long MIN_VALUE = 0x8000000000000000L;
    public static final long MAX_VALUE = 0x7fffffffffffffffL;
    private final long value;

    public Long(long value) { this.value = value; }
    public Long(String s) throws NumberFormatException { this.value = parseLong(s, 10); }

    private static final String DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";

    public static String toString(long l) { return toString(l, 10); }
    public static String toString(long l, int radix) {
        if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) radix = 10;
        char[] digits = new char[65];
        int at = digits.length;
        boolean negative = l < 0;
        if (!negative) l = -l;
        while (l <= -radix) {
            digits[--at] = DIGITS.charAt((int) -(l % radix));
            l /= radix;
        }
        digits[--at] = DIGITS.charAt((int) -l);
        if (negative) digits[--at] = '-';
        return new String(digits, at, digits.length - at);
    }
    static String unsigned(long l, int shift) {
        char[] digits = new char[64];
        int at = digits.length, mask = (1 << shift) - 1;
        do { digits[--at] = DIGITS.charAt((int) (l & mask)); l >>>= shift; } while (l != 0);
        return new String(digits, at, digits.length - at);
    }
    public static String toHexString(long l) { return unsigned(l, 4); }
    public static String toOctalString(long l) { return unsigned(l, 3); }
    public static String toBinaryString(long l) { return unsigned(l, 1); }

    /** The value of s in radix, which must lie in [min, max]. */
    static long parse(String s, int radix, long min, long max) throws NumberFormatException {
        if (s == null) throw new NumberFormatException("null");
        if (radix < Character.MIN_RADIX)
            throw new NumberFormatException("radix " + radix + " less than Character.MIN_RADIX");
        if (radix > Character.MAX_RADIX)
            throw new NumberFormatException("radix " + radix + " greater than Character.MAX_RADIX");
        int n = s.length(), i = 0;
        if (n == 0) throw NumberFormatException.forInputString(s);
        boolean negative = s.charAt(0) == '-';
        if (negative) {
            i++;
            if (n == 1) throw NumberFormatException.forInputString(s);
        }
        long limit = negative ? min : -max;
        long multmin = limit / radix;
        long result = 0;
        for (; i < n; i++) {
            int digit = Character.digit(s.charAt(i), radix);
            if (digit < 0 || result < multmin) throw NumberFormatException.forInputString(s);
            result *= radix;
            if (result < limit + digit) throw NumberFormatException.forInputString(s);
            result -= digit;
        }
        return negative ? result : -result;
    }

    /** Decimal, 0x, 0X or # hexadecimal, or 0 octal, with an optional minus sign. */
    static long decode(String s, long min, long max) throws NumberFormatException {
        int radix = 10, i = 0;
        boolean negative = false;
        if (s.length() == 0) throw new NumberFormatException("Zero length string");
        if (s.charAt(0) == '-') { negative = true; i++; }
        if (s.startsWith("0x", i) || s.startsWith("0X", i)) { radix = 16; i += 2; }
        else if (s.startsWith("#", i)) { radix = 16; i++; }
        else if (s.startsWith("0", i) && s.length() > i + 1) { radix = 8; i++; }
        if (s.startsWith("-", i)) throw new NumberFormatException("Negative sign in wrong position");
        try {
            return parse(negative ? "-" + s.substring(i) : s.substring(i), radix, min, max);
        } catch (NumberFormatException e) {
            throw NumberFormatException.forInputString(s);
        }
    }

    public static long parseLong(String s, int radix) throws NumberFormatException {
        return parse(s, radix, MIN_VALUE, MAX_VALUE);
    }
    public static long parseLong(String s) throws NumberFormatException { return parse(s, 10, MIN_VALUE, MAX_VALUE); }
    public static Long valueOf(String s, int radix) throws NumberFormatException { return new Long(parseLong(s, radix)); }
    public static Long valueOf(String s) throws NumberFormatException { return new Long(parseLong(s, 10)); }
    public static Long decode(String s) throws NumberFormatException { return new Long(decode(s, MIN_VALUE, MAX_VALUE)); }
    public static Long getLong(String name) { return getLong(name, null); }
    public static Long getLong(String name, long fallback) {
        Long v = getLong(name, null);
        return v == null ? new Long(fallback) : v;
    }
    public static Long getLong(String name, Long fallback) {
        String text = null;
        try {
            if (name != null && name.length() > 0) text = System.getProperty(name);
        } catch (RuntimeException e) {
            // an unreadable property counts as absent
        }
        if (text == null) return fallback;
        try {
            return decode(text);
        } catch (NumberFormatException e) {
            return fallback;
        }
    }

    public String toString() { return toString(value); }
    public int hashCode() { return (int) (value ^ (value >>> 32)); }
    public boolean equals(Object o) { return o instanceof Long && ((Long) o).value == value; }
    public byte byteValue() { return (byte) value; }
    public short shortValue() { return (short) value; }
    public int intValue() { return (int) value; }
    public long longValue() { return value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
    public int compareTo(Long other) { return value < other.value ? -1 : (value == other.value ? 0 : 1); }
    public int compareTo(Object other) { return compareTo((Long) other); }
}
