package java.io;

public class DataOutputStream extends FilterOutputStream implements DataOutput {
    protected int written;

    public DataOutputStream(OutputStream out) { super(out); }
    private void incCount(int n) {
        written += n;
        if (written < 0) written = Integer.MAX_VALUE;
    }
    public synchronized void write(int b) throws IOException {
        out.write(b);
        incCount(1);
    }
    public synchronized void write(byte[] b, int off, int len) throws IOException {
        out.write(b, off, len);
        incCount(len);
    }
    public void flush() throws IOException { out.flush(); }
    public final void writeBoolean(boolean v) throws IOException { write(v ? 1 : 0); }
    public final void writeByte(int v) throws IOException { write(v); }
    public final void writeShort(int v) throws IOException {
        out.write(v >>> 8);
        out.write(v);
        incCount(2);
    }
    public final void writeChar(int v) throws IOException { writeShort(v); }
    public final void writeInt(int v) throws IOException {
        out.write(v >>> 24);
        out.write(v >>> 16);
        out.write(v >>> 8);
        out.write(v);
        incCount(4);
    }
    public final void writeLong(long v) throws IOException {
        writeInt((int) (v >>> 32));
        writeInt((int) v);
    }
    public final void writeFloat(float v) throws IOException { writeInt(Float.floatToIntBits(v)); }
    public final void writeDouble(double v) throws IOException { writeLong(Double.doubleToLongBits(v)); }
    public final void writeBytes(String s) throws IOException {
        for (int i = 0; i < s.length(); i++) out.write((byte) s.charAt(i));
        incCount(s.length());
    }
    public final void writeChars(String s) throws IOException {
        for (int i = 0; i < s.length(); i++) {
            int v = s.charAt(i);
            out.write(v >>> 8);
            out.write(v);
        }
        incCount(s.length() * 2);
    }
    public final void writeUTF(String str) throws IOException {
        int n = str.length(), utflen = 0;
        for (int i = 0; i < n; i++) {
            int c = str.charAt(i);
            utflen += (c >= 0x0001 && c <= 0x007f) ? 1 : (c > 0x07ff ? 3 : 2);
        }
        if (utflen > 65535) throw new UTFDataFormatException("encoded string too long: " + utflen + " bytes");
        byte[] bytes = new byte[utflen + 2];
        int at = 0;
        bytes[at++] = (byte) (utflen >>> 8);
        bytes[at++] = (byte) utflen;
        for (int i = 0; i < n; i++) {
            int c = str.charAt(i);
            if (c >= 0x0001 && c <= 0x007f) {
                bytes[at++] = (byte) c;
            } else if (c > 0x07ff) {
                bytes[at++] = (byte) (0xe0 | ((c >> 12) & 0x0f));
                bytes[at++] = (byte) (0x80 | ((c >> 6) & 0x3f));
                bytes[at++] = (byte) (0x80 | (c & 0x3f));
            } else {
                bytes[at++] = (byte) (0xc0 | ((c >> 6) & 0x1f));
                bytes[at++] = (byte) (0x80 | (c & 0x3f));
            }
        }
        write(bytes, 0, at);
    }
    public final int size() { return written; }
}
