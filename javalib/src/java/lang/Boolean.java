package java.lang;

/** A boxed boolean; its value is instance word 0. */
public final class Boolean implements java.io.Serializable {
    public static final Class TYPE = Class.getPrimitiveClass("boolean");
    private final boolean value;

    public Boolean(boolean value) { this.value = value; }
    public Boolean(String s) { this(toBoolean(s)); }
    public static final Boolean TRUE = new Boolean(true);
    public static final Boolean FALSE = new Boolean(false);

    private static boolean toBoolean(String s) { return s != null && s.equalsIgnoreCase("true"); }
    public boolean booleanValue() { return value; }
    public static Boolean valueOf(boolean b) { return b ? TRUE : FALSE; }
    public static Boolean valueOf(String s) { return toBoolean(s) ? TRUE : FALSE; }
    public static String toString(boolean b) { return b ? "true" : "false"; }
    public static boolean getBoolean(String name) {
        try {
            return name != null && name.length() > 0 && toBoolean(System.getProperty(name));
        } catch (RuntimeException e) {
            return false;
        }
    }
    public int hashCode() { return value ? 1231 : 1237; }
    public boolean equals(Object o) { return o instanceof Boolean && ((Boolean) o).value == value; }
    public String toString() { return value ? "true" : "false"; }
}
