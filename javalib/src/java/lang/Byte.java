package java.lang;

/** A boxed byte; its value is instance word 0. */
public final class Byte extends Number {
    public static final Class TYPE = Class.getPrimitiveClass("byte");
    private final byte value;

    public Byte(byte value) { this.value = value; }
    public byte byteValue() { return value; }
    public int intValue() { return (int) value; }
    public int hashCode() { return value; }
    public boolean equals(Object o) { return o instanceof Byte && ((Byte) o).value == value; }
    public String toString() { return Integer.toString(value); }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
}
