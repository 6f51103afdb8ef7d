package java.lang;

/** A boxed int; its value is instance word 0. */
public final class Integer extends Number implements Comparable {
    public static final Class TYPE = Class.getPrimitiveClass("int");
    public static final int MIN_VALUE = 0x80000000;
    public static final int MAX_VALUE = 0x7fffffff;
    private final int value;

    public Integer(int value) { this.value = value; }
    public Integer(String s) throws NumberFormatException { this.value = parseInt(s, 10); }
    public String toString() { return toString(value); }
    public int hashCode() { return value; }
    public boolean equals(Object o) { return o instanceof Integer && ((Integer) o).value == value; }
    public byte byteValue() { return (byte) value; }
    public short shortValue() { return (short) value; }
    public int intValue() { return value; }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
    public int compareTo(Integer other) {
        return value < other.value ? -1 : (value == other.value ? 0 : 1);
    }
    public int compareTo(Object other) { return compareTo((Integer) other); }

    public static native String toString(int i);
    public static native String toString(int i, int radix);

    public static native int parseInt(String s, int radix) throws NumberFormatException;
    public static int parseInt(String s) throws NumberFormatException { return parseInt(s, 10); }
    public static Integer valueOf(String s) throws NumberFormatException { return new Integer(parseInt(s, 10)); }
    public static Integer valueOf(String s, int radix) throws NumberFormatException {
        return new Integer(parseInt(s, radix));
    }
    public static Integer decode(String s) throws NumberFormatException {
        return new Integer((int) Long.decode(s, MIN_VALUE, MAX_VALUE));
    }
    public static Integer getInteger(String name) { return getInteger(name, null); }
    public static Integer getInteger(String name, int fallback) {
        Integer v = getInteger(name, null);
        return v == null ? new Integer(fallback) : v;
    }
    public static Integer getInteger(String name, Integer fallback) {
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
    public static String toOctalString(int i) { return Long.unsigned(i & 0xffffffffL, 3); }
    public static String toBinaryString(int i) { return Long.unsigned(i & 0xffffffffL, 1); }
    public static String toHexString(int i) { return Long.unsigned(i & 0xffffffffL, 4); }
}
