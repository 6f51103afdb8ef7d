package java.lang;

/** A boxed int; its value is instance word 0. */
public final class Integer extends Number {
    public static final Class TYPE = null;
    public static final int MIN_VALUE = 0x80000000;
    public static final int MAX_VALUE = 0x7fffffff;
    private final int value;

    public Integer(int value) { this.value = value; }
    public String toString() { return toString(value); }
    public int hashCode() { return value; }
    public boolean equals(Object o) { return o instanceof Integer && ((Integer) o).value == value; }
    public int intValue() { return (int) value; }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
    public static String toString(int i) {
        if (i == 0) return "0";
        boolean negative = i < 0;
        char[] digits = new char[11];
        int at = digits.length;
        long v = negative ? -(long) i : i;
        while (v > 0) { digits[--at] = (char) ('0' + (int) (v % 10)); v /= 10; }
        if (negative) digits[--at] = '-';
        return new String(digits, at, digits.length - at);
    }
    public static String toHexString(int i) {
        char[] digits = new char[8];
        int at = digits.length;
        do { digits[--at] = "0123456789abcdef".charAt(i & 15); i >>>= 4; } while (i != 0);
        return new String(digits, at, digits.length - at);
    }
}
