package java.lang;

/**
 * Immutable text. The VM and the natives read word 0 (value), word 1 (offset), word 2 (count) and
 * word 3 (the cached hash, 0 while not computed). Several Strings may share one value array.
 */
public final class String implements java.io.Serializable, Comparable {
    private final char[] value;
    private final int offset;
    private final int count;
    private int hash;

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
    public String(String original) { value = original.value; offset = original.offset; count = original.count; }
    public String(StringBuffer buffer) { this(buffer.toString()); }
    String(int start, int length, char[] chars) { value = chars; offset = start; count = length; }

    public int length() { return count; }
    public native char charAt(int index);
    public native boolean equals(Object other);
    public native boolean equalsIgnoreCase(String other);
    public native int compareTo(String other);
    public native int compareTo(Object other);
    public native boolean regionMatches(int toffset, String other, int ooffset, int len);
    public native boolean regionMatches(boolean ignoreCase, int toffset, String other, int ooffset, int len);
    public native boolean startsWith(String prefix, int toffset);
    public native boolean startsWith(String prefix);
    public native boolean endsWith(String suffix);
    public native int hashCode();
    public native int indexOf(int ch);
    public native int indexOf(int ch, int fromIndex);
    public native int indexOf(String str);
    public native int indexOf(String str, int fromIndex);
    public native int lastIndexOf(int ch);
    public native int lastIndexOf(int ch, int fromIndex);
    public native char[] toCharArray();
    public native String intern();
    /** The characters in lower case, or null when none changes. */
    private native char[] lowerCaseChars();
    /** The characters in upper case, or null when none changes. */
    private native char[] upperCaseChars();

    public String toLowerCase() {
        char[] chars = lowerCaseChars();
        return chars == null ? this : new String(0, chars.length, chars);
    }
    public String toUpperCase() {
        char[] chars = upperCaseChars();
        return chars == null ? this : new String(0, chars.length, chars);
    }
    public String substring(int begin) { return substring(begin, count); }
    public String substring(int begin, int end) {
        if (begin < 0) throw new StringIndexOutOfBoundsException(begin);
        if (end > count) throw new StringIndexOutOfBoundsException(end);
        if (begin > end) throw new StringIndexOutOfBoundsException(end - begin);
        return begin == 0 && end == count ? this : new String(offset + begin, end - begin, value);
    }
    public void getChars(int begin, int end, char[] dst, int dstBegin) {
        if (begin < 0) throw new StringIndexOutOfBoundsException(begin);
        if (end > count) throw new StringIndexOutOfBoundsException(end);
        if (begin > end) throw new StringIndexOutOfBoundsException(end - begin);
        System.arraycopy(value, offset + begin, dst, dstBegin, end - begin);
    }
    public String concat(String other) {
        if (other.count == 0) return this;
        char[] chars = new char[count + other.count];
        System.arraycopy(value, offset, chars, 0, count);
        System.arraycopy(other.value, other.offset, chars, count, other.count);
        return new String(0, chars.length, chars);
    }
    public String replace(char from, char to) {
        int i = indexOf(from);
        if (i < 0 || from == to) return this;
        char[] chars = toCharArray();
        for (; i < count; i++)
            if (chars[i] == from) chars[i] = to;
        return new String(0, count, chars);
    }
    public String trim() {
        int begin = 0, end = count;
        while (begin < end && value[offset + begin] <= ' ') begin++;
        while (end > begin && value[offset + end - 1] <= ' ') end--;
        return substring(begin, end);
    }
    public int lastIndexOf(String str) { return lastIndexOf(str, count); }
    public int lastIndexOf(String str, int fromIndex) {
        int n = str.count;
        if (fromIndex > count - n) fromIndex = count - n;
        for (int i = fromIndex; i >= 0; i--)
            if (regionMatches(i, str, 0, n)) return i;
        return -1;
    }
    public String toString() { return this; }
    public static String valueOf(Object object) { return object == null ? "null" : object.toString(); }
    public static String valueOf(int i) { return Integer.toString(i); }
    public static String valueOf(long l) { return Long.toString(l); }
    public static String valueOf(char c) { return new String(0, 1, new char[] {c}); }
    public static String valueOf(boolean b) { return b ? "true" : "false"; }
    public static String valueOf(char[] chars) { return new String(chars); }
    public static String valueOf(char[] chars, int start, int length) { return new String(chars, start, length); }
    public static String copyValueOf(char[] chars) { return new String(chars); }
}
