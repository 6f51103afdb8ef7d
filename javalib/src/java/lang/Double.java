package java.lang;

/** A boxed double; its value is instance word 0 (and 1). */
public final class Double extends Number {
    public static final Class TYPE = null;
    private final double value;

    public Double(double value) { this.value = value; }
    public int intValue() { return (int) value; }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
}
