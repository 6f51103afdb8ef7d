package java.io;

import com.veltra.io.CharCodec;

public class InputStreamReader extends Reader {
    private final InputStream in;
    private CharCodec codec;
    private final byte[] bytes = new byte[512];
    private char[] chars = new char[0];
    private int next, end;
    private boolean eof;

    public InputStreamReader(InputStream in) {
        super(in);
        this.in = in;
        codec = CharCodec.standard();
    }
    public InputStreamReader(InputStream in, String charsetName) throws UnsupportedEncodingException {
        super(in);
        if (charsetName == null) throw new NullPointerException("charsetName");
        this.in = in;
        codec = CharCodec.forName(charsetName);
    }
    public String getEncoding() { return codec == null ? null : codec.name(); }
    private void open() throws IOException {
        if (codec == null) throw new IOException("Stream closed");
    }
    /** Decodes more input; false at the end. */
    private boolean fill() throws IOException {
        while (next >= end) {
            if (eof) return false;
            int n = in.read(bytes, 0, bytes.length);
            int room = (n < 0 ? 0 : n) * codec.maxCharsPerByte() + 2;
            if (chars.length < room) chars = new char[room];
            next = 0;
            if (n < 0) {
                eof = true;
                end = codec.endDecode(chars, 0);
            } else {
                end = codec.decode(bytes, 0, n, chars, 0);
            }
        }
        return true;
    }
    public int read() throws IOException {
        synchronized (lock) {
            open();
            return fill() ? chars[next++] : -1;
        }
    }
    public int read(char[] cbuf, int off, int len) throws IOException {
        synchronized (lock) {
            open();
            if (off < 0 || off > cbuf.length || len < 0 || off + len > cbuf.length || off + len < 0)
                throw new IndexOutOfBoundsException();
            if (len == 0) return 0;
            int n = 0;
            while (n < len) {
                if (next >= end && (n > 0 && in.available() <= 0)) break;
                if (!fill()) break;
                int k = Math.min(len - n, end - next);
                System.arraycopy(chars, next, cbuf, off + n, k);
                next += k;
                n += k;
            }
            return n == 0 ? -1 : n;
        }
    }
    public boolean ready() throws IOException {
        synchronized (lock) {
            open();
            return next < end || in.available() > 0;
        }
    }
    public void close() throws IOException {
        synchronized (lock) {
            if (codec == null) return;
            in.close();
            codec = null;
        }
    }
}
