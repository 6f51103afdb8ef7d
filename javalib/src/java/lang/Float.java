package java.lang;

/** A boxed float; its value is instance word 0. */
public final class Float extends Number {
    public static final Class TYPE = null;
    private final float value;

    public Float(float value) { this.value = value; }
    public int intValue() { return (int) value; }
    public long longValue() { return (long) value; }
    public float floatValue() { return (float) value; }
    public double doubleValue() { return (double) value; }
}
