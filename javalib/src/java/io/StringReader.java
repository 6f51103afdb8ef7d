package java.io;

public class StringReader extends Reader {
    private String str;
    private int length, next = 0, mark = 0;

    public StringReader(String s) {
        str = s;
        length = s.length();
    }
    private void open() throws IOException {
        if (str == null) throw new IOException("Stream closed");
    }
    public int read() throws IOException {
        synchronized (lock) {
            open();
            return next >= length ? -1 : str.charAt(next++);
        }
    }
    public int read(char[] cbuf, int off, int len) throws IOException {
        synchronized (lock) {
            open();
            if (off < 0 || off > cbuf.length || len < 0 || off + len > cbuf.length || off + len < 0)
                throw new IndexOutOfBoundsException();
            if (len == 0) return 0;
            if (next >= length) return -1;
            int n = Math.min(length - next, len);
            str.getChars(next, next + n, cbuf, off);
            next += n;
            return n;
        }
    }
    public long skip(long ns) throws IOException {
        synchronized (lock) {
            open();
            if (next >= length) return 0;
            long n = Math.min(length - next, ns);
            n = Math.max(-next, n);
            next += n;
            return n;
        }
    }
    public boolean ready() throws IOException {
        synchronized (lock) {
            open();
            return true;
        }
    }
    public boolean markSupported() { return true; }
    public void mark(int readAheadLimit) throws IOException {
        if (readAheadLimit < 0) throw new IllegalArgumentException("Read-ahead limit < 0");
        synchronized (lock) {
            open();
            mark = next;
        }
    }
    public void reset() throws IOException {
        synchronized (lock) {
            open();
            next = mark;
        }
    }
    public void close() { str = null; }
}
