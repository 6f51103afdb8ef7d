package java.io;

import com.veltra.io.CharCodec;

/** Text output over a byte stream, in the default character set; failures set the error flag. */
public class PrintStream extends FilterOutputStream {
    private final boolean autoFlush;
    private boolean trouble = false;
    private boolean closing = false;
    private final CharCodec codec;

    public PrintStream(OutputStream out) { this(out, false); }
    public PrintStream(OutputStream out, boolean autoFlush) {
        super(out);
        if (out == null) throw new NullPointerException("Null output stream");
        this.autoFlush = autoFlush;
        codec = CharCodec.standard();
    }
    public PrintStream(OutputStream out, boolean autoFlush, String encoding) throws UnsupportedEncodingException {
        super(out);
        if (out == null) throw new NullPointerException("Null output stream");
        this.autoFlush = autoFlush;
        codec = CharCodec.forName(encoding);
    }
    private void ensureOpen() throws IOException {
        if (out == null) throw new IOException("Stream closed");
    }
    public void flush() {
        synchronized (this) {
            try {
                ensureOpen();
                out.flush();
            } catch (IOException x) {
                trouble = true;
            }
        }
    }
    public void close() {
        synchronized (this) {
            if (!closing) {
                closing = true;
                try {
                    out.close();
                } catch (IOException x) {
                    trouble = true;
                }
                out = null;
            }
        }
    }
    public boolean checkError() {
        if (out != null) flush();
        return trouble;
    }
    protected void setError() { trouble = true; }
    public void write(int b) {
        try {
            synchronized (this) {
                ensureOpen();
                out.write(b);
                if (b == '\n' && autoFlush) out.flush();
            }
        } catch (InterruptedIOException x) {
            Thread.currentThread().interrupt();
        } catch (IOException x) {
            trouble = true;
        }
    }
    public void write(byte[] buf, int off, int len) {
        try {
            synchronized (this) {
                ensureOpen();
                out.write(buf, off, len);
                if (autoFlush) out.flush();
            }
        } catch (InterruptedIOException x) {
            Thread.currentThread().interrupt();
        } catch (IOException x) {
            trouble = true;
        }
    }
    private void text(String s, boolean newline) {
        if (s == null) s = "null";
        char[] chars = new char[s.length() + (newline ? 1 : 0)];
        s.getChars(0, s.length(), chars, 0);
        if (newline) chars[s.length()] = '\n';
        byte[] bytes;
        synchronized (this) {
            bytes = codec.encodeAll(chars, 0, chars.length);
        }
        try {
            synchronized (this) {
                ensureOpen();
                out.write(bytes, 0, bytes.length);
                if (autoFlush && (newline || s.indexOf('\n') >= 0)) out.flush();
            }
        } catch (InterruptedIOException x) {
            Thread.currentThread().interrupt();
        } catch (IOException x) {
            trouble = true;
        }
    }
    public void print(boolean b) { text(b ? "true" : "false", false); }
    public void print(char c) { text(String.valueOf(c), false); }
    public void print(int i) { text(String.valueOf(i), false); }
    public void print(long l) { text(String.valueOf(l), false); }
    public void print(float f) { text(String.valueOf(f), false); }
    public void print(double d) { text(String.valueOf(d), false); }
    public void print(char[] s) { text(new String(s), false); }
    public void print(String s) { text(s, false); }
    public void print(Object obj) { text(String.valueOf(obj), false); }
    public void println() { text("", true); }
    public void println(boolean x) { text(x ? "true" : "false", true); }
    public void println(char x) { text(String.valueOf(x), true); }
    public void println(int x) { text(String.valueOf(x), true); }
    public void println(long x) { text(String.valueOf(x), true); }
    public void println(float x) { text(String.valueOf(x), true); }
    public void println(double x) { text(String.valueOf(x), true); }
    public void println(char[] x) { text(new String(x), true); }
    public void println(String x) { text(x, true); }
    public void println(Object x) { text(String.valueOf(x), true); }
}
