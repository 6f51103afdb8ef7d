package java.lang;

/** A boxed char; its value is instance word 0. */
public final class Character implements java.io.Serializable {
    public static final Class TYPE = null;
    private final char value;

    public Character(char value) { this.value = value; }
    public char charValue() { return value; }
    public int hashCode() { return value; }
    public boolean equals(Object o) { return o instanceof Character && ((Character) o).value == value; }
}
