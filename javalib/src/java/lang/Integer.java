package java.lang;

/** A boxed int; its value is instance word 0. */
public final class Integer extends Number {
    public static final Class TYPE = Class.getPrimitiveClass("int");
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
    public static native String toString(int i);
    public static native String toString(int i, int radix);
    public static native int parseInt(String s, int radix) throws NumberFormatException;
    public static int parseInt(String s) throws NumberFormatException { return parseInt(s, 10); }
    public static Integer valueOf(String s) throws NumberFormatException { return new Integer(parseInt(s, 10)); }
    public static Integer valueOf(String s, int radix) throws NumberFormatException {
        return new Integer(parseInt(s, radix));
    }
    public static String toOctalString(int i) { return unsigned(i, 3); }
    public static String toBinaryString(int i) { return unsigned(i, 1); }
    private static String unsigned(int i, int shift) {
        char[] digits = new char[32];
        int at = digits.length, mask = (1 << shift) - 1;
        do { digits[--at] = "0123456789abcdef".charAt(i & mask); i >>>= shift; } while (i != 0);
        return new String(digits, at, digits.length - at);
    }
    public static String toHexString(int i) {
        char[] digits = new char[8];
        int at = digits.length;
        do { digits[--at] = "0123456789abcdef".charAt(i & 15); i >>>= 4; } while (i != 0);
        return new String(digits, at, digits.length - at);
    }
}
