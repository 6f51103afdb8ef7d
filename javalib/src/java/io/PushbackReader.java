package java.io;

/** A reader that characters can be pushed back into, to be read again first. */
public class PushbackReader extends FilterReader {
    private char[] buf;
    private int pos;   // buf[pos..] are pushed back, the latest first

    public PushbackReader(Reader in, int size) {
        super(in);
        if (size <= 0) throw new IllegalArgumentException("size <= 0");
        buf = new char[size];
        pos = size;
    }
    public PushbackReader(Reader in) { this(in, 1); }

    private void open() throws IOException {
        if (buf == null) throw new IOException("Stream closed");
    }

    public int read() throws IOException {
        synchronized (lock) {
            open();
            return pos < buf.length ? buf[pos++] : super.read();
        }
    }

    public int read(char[] cbuf, int off, int len) throws IOException {
        synchronized (lock) {
            open();
            if (off < 0 || len < 0 || off > cbuf.length - len) throw new IndexOutOfBoundsException();
            if (len == 0) return 0;
            int n = Math.min(buf.length - pos, len);
            System.arraycopy(buf, pos, cbuf, off, n);
            pos += n;
            if (n < len) {
                int more = super.read(cbuf, off + n, len - n);
                if (more < 0) return n == 0 ? -1 : n;
                n += more;
            }
            return n;
        }
    }

    public void unread(int c) throws IOException {
        synchronized (lock) {
            open();
            if (pos == 0) throw new IOException("Pushback buffer overflow");
            buf[--pos] = (char) c;
        }
    }

    public void unread(char[] cbuf, int off, int len) throws IOException {
        synchronized (lock) {
            open();
            if (len > pos) throw new IOException("Pushback buffer overflow");
            pos -= len;
            System.arraycopy(cbuf, off, buf, pos, len);
        }
    }
    public void unread(char[] cbuf) throws IOException { unread(cbuf, 0, cbuf.length); }

    public boolean ready() throws IOException {
        synchronized (lock) {
            open();
            return pos < buf.length || super.ready();
        }
    }

    public long skip(long n) throws IOException {
        if (n < 0L) throw new IllegalArgumentException("skip value is negative");
        synchronized (lock) {
            open();
            int inBuffer = buf.length - pos;
            if (inBuffer > 0) {
                if (n <= inBuffer) {
                    pos += n;
                    return n;
                }
                pos = buf.length;
                return inBuffer + super.skip(n - inBuffer);
            }
            return super.skip(n);
        }
    }

    public void mark(int readAheadLimit) throws IOException { throw new IOException("mark/reset not supported"); }
    public void reset() throws IOException { throw new IOException("mark/reset not supported"); }
    public boolean markSupported() { return false; }

    public void close() throws IOException {
        synchronized (lock) {
            if (buf == null) return;
            super.close();
            buf = null;
        }
    }
}
