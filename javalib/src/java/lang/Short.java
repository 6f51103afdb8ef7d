package java.lang;

/** A boxed short; its value is instance word 0. */
public final class Short extends Number implements Comparable {
    public static final Class TYPE = Class.getPrimitiveClass("short");
    public static final short MIN_VALUE = (short) 0x8000;
    public static final short MAX_VALUE = 0x7fff;
    private final short value;

    public Short(short value) { this.value = value; }
    public Short(String s) throws NumberFormatException { this.value = parseShort(s, 10); }
    public static String toString(short v) { return Integer.toString(v); }
    public static short parseShort(String s) throws NumberFormatException { return parseShort(s, 10); }
    public static short parseShort(String s, int radix) throws NumberFormatException {
        int v = Integer.parseInt(s, radix);
        if (v < MIN_VALUE || v > MAX_VALUE)
            throw new NumberFormatException("Value out of range. Value:\"" + s + "\" Radix:" + radix);
        return (short) v;
    }
    public static Short valueOf(String s, int radix) throws NumberFormatException { return new Short(parseShort(s, radix)); }
    public static Short valueOf(String s) throws NumberFormatException { return new Short(parseShort(s, 10)); }
    public static Short decode(String s) throws NumberFormatException {
        int v = Integer.decode(s).intValue();
        if (v < MIN_VALUE || v > MAX_VALUE)
            throw new NumberFormatException("Value " + v + " out of range from input " + s);
        return new Short((short) v);
    }
    public byte byteValue() { return (byte) value; }
    public short shortValue() { return (short) value; }
    public int intValue() { return value; }
    public long longValue() { return value; }
    public float floatValue() { return value; }
    public double doubleValue() { return value; }
    public String toString() { return Integer.toString(value); }
    public int hashCode() { return value; }
    public boolean equals(Object o) { return o instanceof Short && ((Short) o).value == value; }
    public int compareTo(Short other) { return value - other.value; }
    public int compareTo(Object other) { return compareTo((Short) other); }
}
