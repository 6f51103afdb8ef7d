package java.lang;

/** A boxed boolean; its value is instance word 0. */
public final class Boolean implements java.io.Serializable {
    public static final Class TYPE = null;
    private final boolean value;

    public Boolean(boolean value) { this.value = value; }
    public boolean booleanValue() { return value; }
}
