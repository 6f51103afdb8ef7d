package java.lang;

/** A boxed double; its value is instance word 0 (and 1). */
public final class Double extends Number implements Comparable {
    public static final Class TYPE = Class.getPrimitiveClass("double");
    public static final double POSITIVE_INFINITY = 1.0 / 0.0;
    public static final double NEGATIVE_INFINITY = -1.0 / 0.0;
    public static final double NaN = 0.0d / 0.0;
    public static final double MAX_VALUE = 1.7976931348623157E308;
    public static final double MIN_VALUE = 4.9E-324;
    private final double value;

    public Double(double value) { this.value = value; }
    public Double(String s) throws NumberFormatException { this.value = parseDouble(s); }
    public static native long doubleToLongBits(double value);
    public static native long doubleToRawLongBits(double value);
    public static native double longBitsToDouble(long bits);
    public static String toString(double d) { return FloatingText.toString(d); }
    public static double parseDouble(String s) throws NumberFormatException { return FloatingText.parseDouble(s); }
    public static Double valueOf(String s) throws NumberFormatException { return new Double(parseDouble(s)); }
    public static boolean isNaN(double v) { return v != v; }
    public static boolean isInfinite(double v) { return v == POSITIVE_INFINITY || v == NEGATIVE_INFINITY; }
    public boolean isNaN() { return isNaN(value); }
    public boolean isInfinite() { return isInfinite(value); }
    public String toString() { return toString(value); }
    public int hashCode() {
        long bits = doubleToLongBits(value);
        return (int) (bits ^ (bits >>> 32));
    }
    public boolean equals(Object o) {
        return o instanceof Double && doubleToLongBits(((Double) o).value) == doubleToLongBits(value);
    }
    public byte byteValue() { return (byte) value; }
    public short shortValue() { return (short) value; }
    public int intValue() { return (int) value; }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return value; }
    /** -0.0 before 0.0, NaN after everything, as the total order of doubleToLongBits. */
    public static int compare(double a, double b) {
        if (a < b) return -1;
        if (a > b) return 1;
        long x = doubleToLongBits(a), y = doubleToLongBits(b);
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    public int compareTo(Double other) { return compare(value, other.value); }
    public int compareTo(Object other) { return compare(value, ((Double) other).value); }
}
