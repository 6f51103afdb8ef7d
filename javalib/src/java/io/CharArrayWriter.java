package java.io;

/** A writer into a growing array of characters. */
public class CharArrayWriter extends Writer {
    protected char[] buf;
    protected int count;

    public CharArrayWriter() { this(32); }
    public CharArrayWriter(int initialSize) {
        if (initialSize < 0) throw new IllegalArgumentException("Negative initial size: " + initialSize);
        buf = new char[initialSize];
    }

    private void room(int n) {
        if (count + n > buf.length) {
            char[] b = new char[Math.max(buf.length << 1, count + n)];
            System.arraycopy(buf, 0, b, 0, count);
            buf = b;
        }
    }

    public void write(int c) {
        synchronized (lock) {
            room(1);
            buf[count++] = (char) c;
        }
    }

    public void write(char[] c, int off, int len) {
        if (off < 0 || off > c.length || len < 0 || off + len > c.length || off + len < 0)
            throw new IndexOutOfBoundsException();
        synchronized (lock) {
            room(len);
            System.arraycopy(c, off, buf, count, len);
            count += len;
        }
    }

    public void write(String str, int off, int len) {
        synchronized (lock) {
            room(len);
            str.getChars(off, off + len, buf, count);
            count += len;
        }
    }

    public void writeTo(Writer out) throws IOException {
        synchronized (lock) {
            out.write(buf, 0, count);
        }
    }

    public void reset() { count = 0; }

    public char[] toCharArray() {
        synchronized (lock) {
            char[] c = new char[count];
            System.arraycopy(buf, 0, c, 0, count);
            return c;
        }
    }

    public int size() { return count; }

    public String toString() {
        synchronized (lock) {
            return new String(buf, 0, count);
        }
    }

    public void flush() {}
    public void close() {}
}
