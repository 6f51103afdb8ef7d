package java.lang;

/**
 * Immutable text. The VM and the natives read word 0 (value), word 1 (offset), word 2 (count) and
 * word 3 (the cached hash, 0 while not computed). Several Strings may share one value array.
 */
public final class String implements java.io.Serializable, Comparable, CharSequence {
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
    public String(StringBuffer buffer) {
        String text = buffer.toString();
        value = text.value; offset = text.offset; count = text.count;
    }
    /** @deprecated bytes as the low halves of characters whose high half is hibyte. */
    public String(byte[] ascii, int hibyte, int start, int length) {
        if (start < 0 || length < 0 || start > ascii.length - length)
            throw new StringIndexOutOfBoundsException();
        char[] chars = new char[length];
        hibyte = (hibyte & 0xff) << 8;
        for (int i = 0; i < length; i++) chars[i] = (char) (hibyte | (ascii[start + i] & 0xff));
        value = chars; offset = 0; count = length;
    }
    /** @deprecated */
    public String(byte[] ascii, int hibyte) { this(ascii, hibyte, 0, ascii.length); }
    public String(byte[] bytes, int start, int length, String charsetName)
            throws java.io.UnsupportedEncodingException {
        this(com.veltra.io.CharCodec.forName(charsetName), bytes, start, length);
    }
    public String(byte[] bytes, String charsetName) throws java.io.UnsupportedEncodingException {
        this(bytes, 0, bytes.length, charsetName);
    }
    public String(byte[] bytes, int start, int length) {
        this(com.veltra.io.CharCodec.standard(), bytes, start, length);
    }
    public String(byte[] bytes) { this(bytes, 0, bytes.length); }
    private String(com.veltra.io.CharCodec codec, byte[] bytes, int start, int length) {
        if (start < 0 || length < 0 || start > bytes.length - length)
            throw new StringIndexOutOfBoundsException();
        char[] chars = codec.decodeAll(bytes, start, length);
        value = chars; offset = 0; count = chars.length;
    }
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
    public CharSequence subSequence(int begin, int end) { return substring(begin, end); }
    public boolean contentEquals(StringBuffer buffer) {
        synchronized (buffer) {
            return equals(buffer.toString());
        }
    }
    public int compareToIgnoreCase(String other) { return CASE_INSENSITIVE_ORDER.compare(this, other); }
    public static final java.util.Comparator CASE_INSENSITIVE_ORDER = new CaseInsensitive();
    private static final class CaseInsensitive implements java.util.Comparator, java.io.Serializable {
        public int compare(Object a, Object b) {
            String s = (String) a, t = (String) b;
            int n = Math.min(s.count, t.count);
            for (int i = 0; i < n; i++) {
                char c = s.value[s.offset + i], d = t.value[t.offset + i];
                if (c != d) {
                    c = Character.toLowerCase(Character.toUpperCase(c));
                    d = Character.toLowerCase(Character.toUpperCase(d));
                    if (c != d) return c - d;
                }
            }
            return s.count - t.count;
        }
    }
    public String toLowerCase(java.util.Locale locale) { return toLowerCase(); }
    public String toUpperCase(java.util.Locale locale) { return toUpperCase(); }
    /** @deprecated the low byte of each character. */
    public void getBytes(int begin, int end, byte[] dst, int dstBegin) {
        if (begin < 0) throw new StringIndexOutOfBoundsException(begin);
        if (end > count) throw new StringIndexOutOfBoundsException(end);
        if (begin > end) throw new StringIndexOutOfBoundsException(end - begin);
        for (int i = begin; i < end; i++) dst[dstBegin++] = (byte) value[offset + i];
    }
    public byte[] getBytes(String charsetName) throws java.io.UnsupportedEncodingException {
        return com.veltra.io.CharCodec.forName(charsetName).encodeAll(value, offset, count);
    }
    public byte[] getBytes() { return com.veltra.io.CharCodec.standard().encodeAll(value, offset, count); }
    public static String valueOf(float f) { return Float.toString(f); }
    public static String valueOf(double d) { return Double.toString(d); }
    public static String copyValueOf(char[] chars, int start, int length) { return new String(chars, start, length); }
    public static String valueOf(Object object) { return object == null ? "null" : object.toString(); }
    public static String valueOf(int i) { return Integer.toString(i); }
    public static String valueOf(long l) { return Long.toString(l); }
    public static String valueOf(char c) { return new String(0, 1, new char[] {c}); }
    public static String valueOf(boolean b) { return b ? "true" : "false"; }
    public static String valueOf(char[] chars) { return new String(chars); }
    public static String valueOf(char[] chars, int start, int length) { return new String(chars, start, length); }
    public static String copyValueOf(char[] chars) { return new String(chars); }

    /** Whether the whole string matches the regular expression. */
    public boolean matches(String regex) { return Regex.compile(regex).matches(this); }
    /** The string with the first match of the expression replaced ($n inserts group n, \\ quotes). */
    public String replaceFirst(String regex, String replacement) { return Regex.compile(regex).replace(this, replacement, false); }
    public String replaceAll(String regex, String replacement) { return Regex.compile(regex).replace(this, replacement, true); }
    /** The pieces around the matches of the expression; see Regex.split for the limit. */
    public String[] split(String regex, int limit) { return Regex.compile(regex).split(this, limit); }
    public String[] split(String regex) { return split(regex, 0); }
}
