package java.io;

/** A reader of the characters of an array. */
public class CharArrayReader extends Reader {
    protected char[] buf;
    protected int pos;
    protected int markedPos;
    protected int count;

    public CharArrayReader(char[] buf) {
        this.buf = buf;
        this.count = buf.length;
    }
    public CharArrayReader(char[] buf, int offset, int length) {
        if (offset < 0 || offset > buf.length || length < 0 || offset + length < 0) throw new IllegalArgumentException();
        this.buf = buf;
        this.pos = offset;
        this.markedPos = offset;
        this.count = Math.min(offset + length, buf.length);
    }

    private void open() throws IOException {
        if (buf == null) throw new IOException("Stream closed");
    }

    public int read() throws IOException {
        synchronized (lock) {
            open();
            return pos < count ? buf[pos++] : -1;
        }
    }

    public int read(char[] b, int off, int len) throws IOException {
        synchronized (lock) {
            open();
            if (off < 0 || off > b.length || len < 0 || off + len > b.length || off + len < 0)
                throw new IndexOutOfBoundsException();
            if (len == 0) return 0;
            if (pos >= count) return -1;
            int n = Math.min(len, count - pos);
            System.arraycopy(buf, pos, b, off, n);
            pos += n;
            return n;
        }
    }

    public long skip(long n) throws IOException {
        synchronized (lock) {
            open();
            if (n > count - pos) n = count - pos;
            if (n < 0) return 0;
            pos += n;
            return n;
        }
    }

    public boolean ready() throws IOException {
        synchronized (lock) {
            open();
            return count - pos > 0;
        }
    }

    public boolean markSupported() { return true; }

    public void mark(int readAheadLimit) throws IOException {
        synchronized (lock) {
            open();
            markedPos = pos;
        }
    }

    public void reset() throws IOException {
        synchronized (lock) {
            open();
            pos = markedPos;
        }
    }

    public void close() { buf = null; }
}
