package java.io;

public class BufferedWriter extends Writer {
    private Writer out;
    private char[] cb;
    private int nChars, nextChar;

    public BufferedWriter(Writer out) { this(out, 8192); }
    public BufferedWriter(Writer out, int sz) {
        super(out);
        if (sz <= 0) throw new IllegalArgumentException("Buffer size <= 0");
        this.out = out;
        cb = new char[sz];
        nChars = sz;
    }
    private void open() throws IOException {
        if (out == null) throw new IOException("Stream closed");
    }
    void flushBuffer() throws IOException {
        synchronized (lock) {
            open();
            if (nextChar == 0) return;
            out.write(cb, 0, nextChar);
            nextChar = 0;
        }
    }
    public void write(int c) throws IOException {
        synchronized (lock) {
            open();
            if (nextChar >= nChars) flushBuffer();
            cb[nextChar++] = (char) c;
        }
    }
    public void write(char[] cbuf, int off, int len) throws IOException {
        synchronized (lock) {
            open();
            if (off < 0 || off > cbuf.length || len < 0 || off + len > cbuf.length || off + len < 0)
                throw new IndexOutOfBoundsException();
            if (len >= nChars) {
                flushBuffer();
                out.write(cbuf, off, len);
                return;
            }
            int b = off, t = off + len;
            while (b < t) {
                int d = Math.min(nChars - nextChar, t - b);
                System.arraycopy(cbuf, b, cb, nextChar, d);
                b += d;
                nextChar += d;
                if (nextChar >= nChars) flushBuffer();
            }
        }
    }
    public void write(String s, int off, int len) throws IOException {
        synchronized (lock) {
            open();
            int b = off, t = off + len;
            while (b < t) {
                int d = Math.min(nChars - nextChar, t - b);
                s.getChars(b, b + d, cb, nextChar);
                b += d;
                nextChar += d;
                if (nextChar >= nChars) flushBuffer();
            }
        }
    }
    public void newLine() throws IOException { write("\n"); }
    public void flush() throws IOException {
        synchronized (lock) {
            flushBuffer();
            out.flush();
        }
    }
    public void close() throws IOException {
        synchronized (lock) {
            if (out == null) return;
            flushBuffer();
            out.close();
            out = null;
            cb = null;
        }
    }
}
