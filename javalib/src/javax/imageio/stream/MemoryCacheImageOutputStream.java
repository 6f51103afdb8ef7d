package javax.imageio.stream;

import java.io.IOException;
import java.io.OutputStream;

/** An image output stream onto an OutputStream: every write goes straight through. */
public class MemoryCacheImageOutputStream implements ImageOutputStream {
    private final OutputStream out;
    private boolean closed;

    public MemoryCacheImageOutputStream(OutputStream stream) {
        if (stream == null) throw new IllegalArgumentException("stream == null!");
        out = stream;
    }

    private void open() throws IOException {
        if (closed) throw new IOException("closed");
    }

    public void write(int b) throws IOException {
        open();
        out.write(b);
    }

    public void write(byte[] b) throws IOException {
        write(b, 0, b.length);
    }

    public void write(byte[] b, int off, int len) throws IOException {
        open();
        out.write(b, off, len);
    }

    public void flush() throws IOException {
        open();
        out.flush();
    }

    /** Flushes; the underlying stream stays open, as its owner closes it. */
    public void close() throws IOException {
        if (closed) return;
        out.flush();
        closed = true;
    }
}
