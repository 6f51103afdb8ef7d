package java.lang;

/** A boxed long; its value is instance word 0 (and 1). */
public final class Long extends Number {
    public static final Class TYPE = Class.getPrimitiveClass("long");
    public static final long MIN_VALUE = 0x8000000000000000L;
    public static final long MAX_VALUE = 0x7fffffffffffffffL;
    private final long value;

    public Long(long value) { this.value = value; }
    public static String toString(long l) {
        if (l == 0) return "0";
        boolean negative = l < 0;
        char[] digits = new char[20];
        int at = digits.length;
        while (l != 0) {
            int d = (int) (l % 10);
            digits[--at] = (char) ('0' + (d < 0 ? -d : d));
            l /= 10;
        }
        if (negative) digits[--at] = '-';
        return new String(digits, at, digits.length - at);
    }
    public static String toHexString(long l) {
        char[] digits = new char[16];
        int at = digits.length;
        do { digits[--at] = "0123456789abcdef".charAt((int) (l & 15)); l >>>= 4; } while (l != 0);
        return new String(digits, at, digits.length - at);
    }
    public String toString() { return toString(value); }
    public int hashCode() { return (int) (value ^ (value >>> 32)); }
    public boolean equals(Object o) { return o instanceof Long && ((Long) o).value == value; }
    public int intValue() { return (int) value; }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
}
