package java.io;

public class ByteArrayOutputStream extends OutputStream {
    protected byte[] buf;
    protected int count;

    public ByteArrayOutputStream() { this(32); }
    public ByteArrayOutputStream(int size) {
        if (size < 0) throw new IllegalArgumentException("Negative initial size: " + size);
        buf = new byte[size];
    }
    private void room(int n) {
        if (n > buf.length) {
            byte[] bigger = new byte[Math.max(buf.length << 1, n)];
            System.arraycopy(buf, 0, bigger, 0, count);
            buf = bigger;
        }
    }
    public synchronized void write(int b) {
        room(count + 1);
        buf[count++] = (byte) b;
    }
    public synchronized void write(byte[] b, int off, int len) {
        if (off < 0 || off > b.length || len < 0 || off + len > b.length || off + len < 0)
            throw new IndexOutOfBoundsException();
        room(count + len);
        System.arraycopy(b, off, buf, count, len);
        count += len;
    }
    public synchronized void writeTo(OutputStream out) throws IOException { out.write(buf, 0, count); }
    public synchronized void reset() { count = 0; }
    public synchronized byte[] toByteArray() {
        byte[] copy = new byte[count];
        System.arraycopy(buf, 0, copy, 0, count);
        return copy;
    }
    public int size() { return count; }
    public String toString() { return new String(buf, 0, count); }
    public String toString(String enc) throws UnsupportedEncodingException { return new String(buf, 0, count, enc); }
    /** @deprecated */
    public String toString(int hibyte) { return new String(buf, hibyte, 0, count); }
    public void close() throws IOException {}
}
