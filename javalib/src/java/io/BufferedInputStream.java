package java.io;

public class BufferedInputStream extends FilterInputStream {
    protected volatile byte[] buf;
    protected int count;
    protected int pos;
    protected int markpos = -1;
    protected int marklimit;

    public BufferedInputStream(InputStream in) { this(in, 2048); }
    public BufferedInputStream(InputStream in, int size) {
        super(in);
        if (size <= 0) throw new IllegalArgumentException("Buffer size <= 0");
        buf = new byte[size];
    }
    private InputStream open() throws IOException {
        if (in == null) throw new IOException("Stream closed");
        return in;
    }
    private void fill() throws IOException {
        if (markpos < 0) {
            pos = 0;
        } else if (pos >= buf.length) {
            if (markpos > 0) {
                int kept = pos - markpos;
                System.arraycopy(buf, markpos, buf, 0, kept);
                pos = kept;
                markpos = 0;
            } else if (buf.length >= marklimit) {
                markpos = -1;
                pos = 0;
            } else {
                int n = Math.min(pos * 2, marklimit);
                byte[] bigger = new byte[n];
                System.arraycopy(buf, 0, bigger, 0, pos);
                buf = bigger;
            }
        }
        count = pos;
        int n = open().read(buf, pos, buf.length - pos);
        if (n > 0) count = n + pos;
    }
    public synchronized int read() throws IOException {
        open();
        if (pos >= count) {
            fill();
            if (pos >= count) return -1;
        }
        return buf[pos++] & 0xff;
    }
    private int read1(byte[] b, int off, int len) throws IOException {
        int avail = count - pos;
        if (avail <= 0) {
            if (len >= buf.length && markpos < 0) return open().read(b, off, len);
            fill();
            avail = count - pos;
            if (avail <= 0) return -1;
        }
        int n = avail < len ? avail : len;
        System.arraycopy(buf, pos, b, off, n);
        pos += n;
        return n;
    }
    public synchronized int read(byte[] b, int off, int len) throws IOException {
        open();
        if ((off | len | (off + len) | (b.length - (off + len))) < 0) throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        int n = read1(b, off, len);
        if (n <= 0) return n;
        while (n < len && in.available() > 0) {
            int n1 = read1(b, off + n, len - n);
            if (n1 <= 0) break;
            n += n1;
        }
        return n;
    }
    public synchronized long skip(long n) throws IOException {
        open();
        if (n <= 0) return 0;
        long avail = count - pos;
        if (avail <= 0) {
            if (markpos < 0) return in.skip(n);
            fill();
            avail = count - pos;
            if (avail <= 0) return 0;
        }
        long skipped = avail < n ? avail : n;
        pos += skipped;
        return skipped;
    }
    public synchronized int available() throws IOException { return open().available() + (count - pos); }
    public synchronized void mark(int readlimit) {
        marklimit = readlimit;
        markpos = pos;
    }
    public synchronized void reset() throws IOException {
        open();
        if (markpos < 0) throw new IOException("Resetting to invalid mark");
        pos = markpos;
    }
    public boolean markSupported() { return true; }
    public void close() throws IOException {
        if (in == null) return;
        in.close();
        in = null;
        buf = null;
    }
}
