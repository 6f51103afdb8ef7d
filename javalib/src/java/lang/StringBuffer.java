package java.lang;

/**
 * Growable text. The natives read word 0 (the buffer, whose length is the capacity), word 1 (the
 * count in use) and word 2 (set while a String made by toString shares the buffer: a change of
 * characters below the count first copies the buffer).
 */
public final class StringBuffer implements java.io.Serializable, CharSequence {
    private char[] value;
    private int count;
    private boolean shared;

    public StringBuffer() { value = new char[16]; }
    public StringBuffer(int capacity) {
        if (capacity < 0) throw new NegativeArraySizeException();
        value = new char[capacity];
    }
    public StringBuffer(String text) { value = new char[text.length() + 16]; append(text); }

    public synchronized native void ensureCapacity(int minimumCapacity);
    private synchronized native void expandCapacity(int minimumCapacity);
    public synchronized native StringBuffer append(String text);
    public synchronized native StringBuffer append(char[] chars);
    public synchronized native StringBuffer append(char c);
    public synchronized native String toString();

    public StringBuffer append(Object object) { return append(String.valueOf(object)); }
    public StringBuffer append(int i) { return append(Integer.toString(i)); }
    public StringBuffer append(long l) { return append(Long.toString(l)); }
    public StringBuffer append(boolean b) { return append(b ? "true" : "false"); }
    public StringBuffer append(char[] chars, int offset, int length) {
        return append(new String(chars, offset, length));
    }
    public StringBuffer append(StringBuffer other) { return append(String.valueOf(other)); }
    public StringBuffer append(float f) { return append(Float.toString(f)); }
    public StringBuffer append(double d) { return append(Double.toString(d)); }
    public CharSequence subSequence(int begin, int end) { return substring(begin, end); }
    public synchronized StringBuffer replace(int begin, int end, String text) {
        if (begin < 0 || begin > count || begin > end) throw new StringIndexOutOfBoundsException();
        if (end > count) end = count;
        delete(begin, end);
        return insert(begin, text);
    }
    public synchronized StringBuffer insert(int at, char[] chars, int offset, int length) {
        if (at < 0 || at > count) throw new StringIndexOutOfBoundsException();
        if (offset < 0 || length < 0 || offset > chars.length - length)
            throw new StringIndexOutOfBoundsException("offset " + offset + ", len " + length + ", str.length " + chars.length);
        return insert(at, new String(chars, offset, length));
    }
    public StringBuffer insert(int at, char[] chars) { return insert(at, new String(chars)); }
    public StringBuffer insert(int at, boolean b) { return insert(at, b ? "true" : "false"); }
    public StringBuffer insert(int at, long l) { return insert(at, Long.toString(l)); }
    public StringBuffer insert(int at, float f) { return insert(at, Float.toString(f)); }
    public StringBuffer insert(int at, double d) { return insert(at, Double.toString(d)); }
    public int indexOf(String text) { return indexOf(text, 0); }
    public synchronized int indexOf(String text, int from) { return toString().indexOf(text, from); }
    public int lastIndexOf(String text) { return lastIndexOf(text, count); }
    public synchronized int lastIndexOf(String text, int from) { return toString().lastIndexOf(text, from); }

    public synchronized int length() { return count; }
    public synchronized int capacity() { return value.length; }
    public synchronized char charAt(int index) {
        if (index < 0 || index >= count) throw new StringIndexOutOfBoundsException(index);
        return value[index];
    }
    public synchronized void getChars(int begin, int end, char[] dst, int dstBegin) {
        if (begin < 0 || end > count || begin > end) throw new StringIndexOutOfBoundsException();
        System.arraycopy(value, begin, dst, dstBegin, end - begin);
    }
    public synchronized String substring(int begin) { return substring(begin, count); }
    public synchronized String substring(int begin, int end) {
        if (begin < 0 || end > count || begin > end) throw new StringIndexOutOfBoundsException();
        return new String(value, begin, end - begin);
    }

    /** A private copy of the buffer before characters below the count change. */
    private void unshare() {
        if (shared) {
            char[] copy = new char[value.length];
            System.arraycopy(value, 0, copy, 0, count);
            value = copy;
            shared = false;
        }
    }
    public synchronized void setCharAt(int index, char c) {
        if (index < 0 || index >= count) throw new StringIndexOutOfBoundsException(index);
        unshare();
        value[index] = c;
    }
    public synchronized void setLength(int length) {
        if (length < 0) throw new StringIndexOutOfBoundsException(length);
        if (length > value.length) expandCapacity(length);
        unshare();
        for (int i = count; i < length; i++) value[i] = 0;
        count = length;
    }
    public synchronized StringBuffer insert(int at, String text) {
        if (at < 0 || at > count) throw new StringIndexOutOfBoundsException();
        if (text == null) text = "null";
        int n = text.length();
        if (count + n > value.length) expandCapacity(count + n);
        unshare();
        System.arraycopy(value, at, value, at + n, count - at);
        text.getChars(0, n, value, at);
        count += n;
        return this;
    }
    public StringBuffer insert(int at, char c) { return insert(at, String.valueOf(c)); }
    public StringBuffer insert(int at, int i) { return insert(at, Integer.toString(i)); }
    public StringBuffer insert(int at, Object o) { return insert(at, String.valueOf(o)); }
    public synchronized StringBuffer delete(int begin, int end) {
        if (end > count) end = count;
        if (begin < 0 || begin > end) throw new StringIndexOutOfBoundsException();
        unshare();
        System.arraycopy(value, end, value, begin, count - end);
        count -= end - begin;
        return this;
    }
    public synchronized StringBuffer deleteCharAt(int index) {
        if (index < 0 || index >= count) throw new StringIndexOutOfBoundsException(index);
        return delete(index, index + 1);
    }
    public synchronized StringBuffer reverse() {
        unshare();
        for (int i = 0, j = count - 1; i < j; i++, j--) {
            char c = value[i];
            value[i] = value[j];
            value[j] = c;
        }
        return this;
    }
}
