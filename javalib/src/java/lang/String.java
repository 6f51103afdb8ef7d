package java.lang;

/** Immutable text. The VM reads word 0 (value), word 1 (offset) and word 2 (count). */
public final class String implements java.io.Serializable {
    private final char[] value;
    private final int offset;
    private final int count;

    public String() { value = new char[0]; offset = 0; count = 0; }
    public String(char[] chars) { this(chars, 0, chars.length); }
    public String(char[] chars, int start, int length) {
        if (start < 0 || length < 0 || start > chars.length - length)
            throw new StringIndexOutOfBoundsException();
        value = new char[length];
        System.arraycopy(chars, start, value, 0, length);
        offset = 0;
        count = length;
    }
    String(int start, int length, char[] chars) { value = chars; offset = start; count = length; }

    public int length() { return count; }
    public char charAt(int index) {
        if (index < 0 || index >= count) throw new StringIndexOutOfBoundsException(index);
        return value[offset + index];
    }
    public boolean equals(Object other) {
        if (this == other) return true;
        if (!(other instanceof String)) return false;
        String s = (String) other;
        if (s.count != count) return false;
        for (int i = 0; i < count; i++)
            if (value[offset + i] != s.value[s.offset + i]) return false;
        return true;
    }
    public int hashCode() {
        int h = 0;
        for (int i = 0; i < count; i++) h = 31 * h + value[offset + i];
        return h;
    }
    public String concat(String other) {
        char[] chars = new char[count + other.count];
        System.arraycopy(value, offset, chars, 0, count);
        System.arraycopy(other.value, other.offset, chars, count, other.count);
        return new String(0, chars.length, chars);
    }
    public native String intern();
    public String toString() { return this; }
    public static String valueOf(Object object) { return object == null ? "null" : object.toString(); }
    public static String valueOf(int i) { return Integer.toString(i); }
    public static String valueOf(long l) { return Long.toString(l); }
    public static String valueOf(char c) { return new String(new char[] {c}); }
    public static String valueOf(boolean b) { return b ? "true" : "false"; }
}
