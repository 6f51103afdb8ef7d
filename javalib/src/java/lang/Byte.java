package java.lang;

/** A boxed byte; its value is instance word 0. */
public final class Byte extends Number implements Comparable {
    public static final Class TYPE = Class.getPrimitiveClass("byte");
    public static final byte MIN_VALUE = (byte) 0x80;
    public static final byte MAX_VALUE = 0x7f;
    private final byte value;

    public Byte(byte value) { this.value = value; }
    public Byte(String s) throws NumberFormatException { this.value = parseByte(s, 10); }
    public static String toString(byte v) { return Integer.toString(v); }
    public static byte parseByte(String s) throws NumberFormatException { return parseByte(s, 10); }
    public static byte parseByte(String s, int radix) throws NumberFormatException {
        int v = Integer.parseInt(s, radix);
        if (v < MIN_VALUE || v > MAX_VALUE)
            throw new NumberFormatException("Value out of range. Value:\"" + s + "\" Radix:" + radix);
        return (byte) v;
    }
    public static Byte valueOf(String s, int radix) throws NumberFormatException { return new Byte(parseByte(s, radix)); }
    public static Byte valueOf(String s) throws NumberFormatException { return new Byte(parseByte(s, 10)); }
    public static Byte decode(String s) throws NumberFormatException {
        int v = Integer.decode(s).intValue();
        if (v < MIN_VALUE || v > MAX_VALUE)
            throw new NumberFormatException("Value " + v + " out of range from input " + s);
        return new Byte((byte) v);
    }
    public byte byteValue() { return (byte) value; }
    public short shortValue() { return (short) value; }
    public int intValue() { return value; }
    public long longValue() { return value; }
    public float floatValue() { return value; }
    public double doubleValue() { return value; }
    public String toString() { return Integer.toString(value); }
    public int hashCode() { return value; }
    public boolean equals(Object o) { return o instanceof Byte && ((Byte) o).value == value; }
    public int compareTo(Byte other) { return value - other.value; }
    public int compareTo(Object other) { return compareTo((Byte) other); }
}
