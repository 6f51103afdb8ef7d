package java.io;

public class DataInputStream extends FilterInputStream implements DataInput {
    public DataInputStream(InputStream in) { super(in); }
    public final int read(byte[] b) throws IOException { return in.read(b, 0, b.length); }
    public final int read(byte[] b, int off, int len) throws IOException { return in.read(b, off, len); }
    public final void readFully(byte[] b) throws IOException { readFully(b, 0, b.length); }
    public final void readFully(byte[] b, int off, int len) throws IOException {
        if (len < 0) throw new IndexOutOfBoundsException();
        int n = 0;
        while (n < len) {
            int count = in.read(b, off + n, len - n);
            if (count < 0) throw new EOFException();
            n += count;
        }
    }
    public final int skipBytes(int n) throws IOException {
        int total = 0, cur;
        while (total < n && (cur = (int) in.skip(n - total)) > 0) total += cur;
        return total;
    }
    private int next() throws IOException {
        int c = in.read();
        if (c < 0) throw new EOFException();
        return c;
    }
    public final boolean readBoolean() throws IOException { return next() != 0; }
    public final byte readByte() throws IOException { return (byte) next(); }
    public final int readUnsignedByte() throws IOException { return next(); }
    public final short readShort() throws IOException { return (short) ((next() << 8) + next()); }
    public final int readUnsignedShort() throws IOException { return (next() << 8) + next(); }
    public final char readChar() throws IOException { return (char) ((next() << 8) + next()); }
    public final int readInt() throws IOException {
        int a = next(), b = next(), c = next(), d = next();
        return (a << 24) + (b << 16) + (c << 8) + d;
    }
    public final long readLong() throws IOException { return ((long) readInt() << 32) + (readInt() & 0xffffffffL); }
    public final float readFloat() throws IOException { return Float.intBitsToFloat(readInt()); }
    public final double readDouble() throws IOException { return Double.longBitsToDouble(readLong()); }
    /** @deprecated bytes as characters up to a line end. */
    public final String readLine() throws IOException {
        StringBuffer b = new StringBuffer();
        int c = in.read();
        if (c < 0) return null;
        while (c >= 0 && c != '\n') {
            if (c == '\r') {
                int d = in.read();
                if (d != '\n' && d >= 0) {
                    if (!(in instanceof PushbackInputStream)) in = new PushbackInputStream(in);
                    ((PushbackInputStream) in).unread(d);
                }
                break;
            }
            b.append((char) c);
            c = in.read();
        }
        return b.toString();
    }
    public final String readUTF() throws IOException { return readUTF(this); }
    public static final String readUTF(DataInput in) throws IOException {
        int length = in.readUnsignedShort();
        byte[] bytes = new byte[length];
        in.readFully(bytes, 0, length);
        char[] chars = new char[length];
        int n = 0;
        for (int i = 0; i < length;) {
            int c = bytes[i] & 0xff;
            if (c < 0x80) {
                i++;
                chars[n++] = (char) c;
            } else if ((c >> 5) == 6) {
                if (i + 1 >= length) throw new UTFDataFormatException("malformed input: partial character at end");
                int d = bytes[i + 1];
                if ((d & 0xc0) != 0x80) throw new UTFDataFormatException("malformed input around byte " + (i + 1));
                chars[n++] = (char) (((c & 0x1f) << 6) | (d & 0x3f));
                i += 2;
            } else if ((c >> 4) == 14) {
                if (i + 2 >= length) throw new UTFDataFormatException("malformed input: partial character at end");
                int d = bytes[i + 1], e = bytes[i + 2];
                if ((d & 0xc0) != 0x80 || (e & 0xc0) != 0x80)
                    throw new UTFDataFormatException("malformed input around byte " + (i + 1));
                chars[n++] = (char) (((c & 0x0f) << 12) | ((d & 0x3f) << 6) | (e & 0x3f));
                i += 3;
            } else {
                throw new UTFDataFormatException("malformed input around byte " + i);
            }
        }
        return new String(chars, 0, n);
    }
}
