package java.lang;

/** A boxed byte; its value is instance word 0. */
public final class Byte extends Number {
    public static final Class TYPE = null;
    private final byte value;

    public Byte(byte value) { this.value = value; }
    public byte byteValue() { return value; }
    public int intValue() { return (int) value; }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
}
