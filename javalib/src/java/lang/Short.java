package java.lang;

/** A boxed short; its value is instance word 0. */
public final class Short extends Number {
    public static final Class TYPE = Class.getPrimitiveClass("short");
    private final short value;

    public Short(short value) { this.value = value; }
    public short shortValue() { return value; }
    public int intValue() { return (int) value; }
    public int hashCode() { return value; }
    public boolean equals(Object o) { return o instanceof Short && ((Short) o).value == value; }
    public String toString() { return Integer.toString(value); }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
}
