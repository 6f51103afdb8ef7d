package java.io;

public abstract class InputStream {
    public InputStream() {}
    public abstract int read() throws IOException;
    public int read(byte[] b) throws IOException { return read(b, 0, b.length); }
    public int read(byte[] b, int off, int len) throws IOException {
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        int c = read();
        if (c == -1) return -1;
        b[off] = (byte) c;
        int i = 1;
        try {
            for (; i < len; i++) {
                c = read();
                if (c == -1) break;
                b[off + i] = (byte) c;
            }
        } catch (IOException e) {
            // the bytes read so far are the answer
        }
        return i;
    }
    public long skip(long n) throws IOException {
        long left = n;
        if (n <= 0) return 0;
        byte[] skipped = new byte[(int) Math.min(2048, n)];
        while (left > 0) {
            int r = read(skipped, 0, (int) Math.min(skipped.length, left));
            if (r < 0) break;
            left -= r;
        }
        return n - left;
    }
    public int available() throws IOException { return 0; }
    public void close() throws IOException {}
    public synchronized void mark(int readlimit) {}
    public synchronized void reset() throws IOException { throw new IOException("mark/reset not supported"); }
    public boolean markSupported() { return false; }
}
