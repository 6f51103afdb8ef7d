package java.io;

/** @deprecated reads the low eight bits of each character of a string; use StringReader. */
public class StringBufferInputStream extends InputStream {
    protected String buffer;
    protected int pos;
    protected int count;

    public StringBufferInputStream(String s) {
        buffer = s;
        count = s.length();
    }

    public synchronized int read() { return pos < count ? buffer.charAt(pos++) & 0xff : -1; }

    public synchronized int read(byte[] b, int off, int len) {
        if (b == null) throw new NullPointerException();
        if (off < 0 || off > b.length || len < 0 || off + len > b.length || off + len < 0)
            throw new IndexOutOfBoundsException();
        if (pos >= count) return -1;
        if (len > count - pos) len = count - pos;
        if (len <= 0) return 0;
        for (int i = 0; i < len; i++) b[off + i] = (byte) buffer.charAt(pos++);
        return len;
    }

    public synchronized long skip(long n) {
        if (n < 0) return 0;
        if (n > count - pos) n = count - pos;
        pos += n;
        return n;
    }

    public synchronized int available() { return count - pos; }
    public synchronized void reset() { pos = 0; }
}
