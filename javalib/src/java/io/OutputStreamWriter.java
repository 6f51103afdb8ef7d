package java.io;

import com.veltra.io.CharCodec;

public class OutputStreamWriter extends Writer {
    private final OutputStream out;
    private CharCodec codec;
    private byte[] bytes = new byte[0];

    public OutputStreamWriter(OutputStream out, String charsetName) throws UnsupportedEncodingException {
        super(out);
        if (charsetName == null) throw new NullPointerException("charsetName");
        this.out = out;
        codec = CharCodec.forName(charsetName);
    }
    public OutputStreamWriter(OutputStream out) {
        super(out);
        this.out = out;
        codec = CharCodec.standard();
    }
    public String getEncoding() { return codec == null ? null : codec.name(); }
    private void open() throws IOException {
        if (codec == null) throw new IOException("Stream closed");
    }
    public void write(int c) throws IOException { write(new char[] {(char) c}, 0, 1); }
    public void write(char[] cbuf, int off, int len) throws IOException {
        synchronized (lock) {
            open();
            if (off < 0 || off > cbuf.length || len < 0 || off + len > cbuf.length || off + len < 0)
                throw new IndexOutOfBoundsException();
            int room = len * codec.maxBytesPerChar() + 4;
            if (bytes.length < room) bytes = new byte[room];
            int n = codec.encode(cbuf, off, len, bytes, 0);
            out.write(bytes, 0, n);
        }
    }
    public void write(String str, int off, int len) throws IOException {
        char[] cbuf = new char[len];
        str.getChars(off, off + len, cbuf, 0);
        write(cbuf, 0, len);
    }
    public void flush() throws IOException {
        synchronized (lock) {
            open();
            out.flush();
        }
    }
    public void close() throws IOException {
        synchronized (lock) {
            if (codec == null) return;
            byte[] tail = new byte[8];
            int n = codec.endEncode(tail, 0);
            if (n > 0) out.write(tail, 0, n);
            out.flush();
            out.close();
            codec = null;
        }
    }
}
