package java.io;

/**
 * The reading end of a pipe: a ring of PIPE_SIZE bytes between a writing and a reading thread.
 * A read waits for data, a write for room; either side finds the pipe broken when the other
 * side's thread has ended without closing it.
 */
public class PipedInputStream extends InputStream {
    protected static final int PIPE_SIZE = 1024;
    protected byte[] buffer = new byte[PIPE_SIZE];
    /** Where the next byte received goes; -1 while the ring is empty. */
    protected int in = -1;
    /** Where the next byte read comes from. */
    protected int out = 0;

    boolean connected;
    private boolean closedByWriter, closedByReader;
    private Thread readSide, writeSide;

    public PipedInputStream(PipedOutputStream src) throws IOException { connect(src); }
    public PipedInputStream() {}

    public void connect(PipedOutputStream src) throws IOException { src.connect(this); }

    private void checkWritable() throws IOException {
        if (!connected) throw new IOException("Pipe not connected");
        if (closedByWriter || closedByReader) throw new IOException("Pipe closed");
        if (readSide != null && !readSide.isAlive()) throw new IOException("Read end dead");
    }

    protected synchronized void receive(int b) throws IOException {
        checkWritable();
        writeSide = Thread.currentThread();
        while (in == out) {
            // full: wake the reader and wait for room
            notifyAll();
            try {
                wait(1000);
            } catch (InterruptedException e) {
                throw new InterruptedIOException();
            }
            checkWritable();
        }
        if (in < 0) {
            in = 0;
            out = 0;
        }
        buffer[in++] = (byte) b;
        if (in >= buffer.length) in = 0;
    }

    synchronized void receivedLast() {
        closedByWriter = true;
        notifyAll();
    }

    public synchronized int read() throws IOException {
        if (!connected) throw new IOException("Pipe not connected");
        if (closedByReader) throw new IOException("Pipe closed");
        if (writeSide != null && !writeSide.isAlive() && !closedByWriter && in < 0)
            throw new IOException("Write end dead");
        readSide = Thread.currentThread();
        int tries = 2;
        while (in < 0) {
            if (closedByWriter) return -1;
            if (writeSide != null && !writeSide.isAlive() && --tries < 0) throw new IOException("Pipe broken");
            notifyAll();
            try {
                wait(1000);
            } catch (InterruptedException e) {
                throw new InterruptedIOException();
            }
        }
        int b = buffer[out++] & 0xff;
        if (out >= buffer.length) out = 0;
        if (in == out) in = -1;
        return b;
    }

    public synchronized int read(byte[] b, int off, int len) throws IOException {
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        int c = read();
        if (c < 0) return -1;
        b[off] = (byte) c;
        int n = 1;
        while (in >= 0 && n < len) {
            b[off + n++] = buffer[out++];
            if (out >= buffer.length) out = 0;
            if (in == out) in = -1;
        }
        notifyAll();
        return n;
    }

    public synchronized int available() throws IOException {
        if (in < 0) return 0;
        if (in == out) return buffer.length;
        return in > out ? in - out : in + buffer.length - out;
    }

    public void close() throws IOException {
        synchronized (this) {
            closedByReader = true;
            in = -1;
            notifyAll();
        }
    }
}
