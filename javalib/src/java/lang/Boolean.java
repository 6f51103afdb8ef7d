package java.lang;

/** A boxed boolean; its value is instance word 0. */
public final class Boolean implements java.io.Serializable {
    public static final Class TYPE = Class.getPrimitiveClass("boolean");
    private final boolean value;

    public Boolean(boolean value) { this.value = value; }
    public static final Boolean TRUE = new Boolean(true);
    public static final Boolean FALSE = new Boolean(false);

    public boolean booleanValue() { return value; }
    public static Boolean valueOf(boolean b) { return b ? TRUE : FALSE; }
    public int hashCode() { return value ? 1231 : 1237; }
    public boolean equals(Object o) { return o instanceof Boolean && ((Boolean) o).value == value; }
    public String toString() { return value ? "true" : "false"; }
}
