package java.lang;

/** Growable text for string concatenation. */
public final class StringBuffer implements java.io.Serializable {
    private char[] value;
    private int count;

    public StringBuffer() { value = new char[16]; }
    public StringBuffer(String text) { value = new char[text.length() + 16]; append(text); }
    public synchronized StringBuffer append(String text) {
        if (text == null) text = "null";
        int n = text.length();
        ensure(count + n);
        for (int i = 0; i < n; i++) value[count + i] = text.charAt(i);
        count += n;
        return this;
    }
    public StringBuffer append(Object object) { return append(String.valueOf(object)); }
    public synchronized StringBuffer append(char c) {
        ensure(count + 1);
        value[count++] = c;
        return this;
    }
    public StringBuffer append(int i) { return append(Integer.toString(i)); }
    public StringBuffer append(long l) { return append(Long.toString(l)); }
    public StringBuffer append(boolean b) { return append(b ? "true" : "false"); }
    public StringBuffer append(char[] chars) { return append(new String(chars)); }
    public synchronized int length() { return count; }
    public synchronized String toString() { return new String(value, 0, count); }
    private void ensure(int capacity) {
        if (capacity <= value.length) return;
        char[] bigger = new char[Math.max(capacity, value.length * 2 + 2)];
        System.arraycopy(value, 0, bigger, 0, count);
        value = bigger;
    }
}
