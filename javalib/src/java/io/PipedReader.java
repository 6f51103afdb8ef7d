package java.io;

/**
 * The reading end of a pipe: a ring of 1024 characters between a writing and a reading thread.
 * A read waits for data, a write for room; either side finds the pipe broken when the other
 * side's thread has ended without closing it.
 */
public class PipedReader extends Reader {
    private final char[] buffer = new char[1024];
    /** Where the next character received goes; -1 while the ring is empty. */
    private int in = -1;
    /** Where the next character read comes from. */
    private int out = 0;

    boolean connected;
    private boolean closedByWriter, closedByReader;
    private Thread readSide, writeSide;

    public PipedReader(PipedWriter src) throws IOException { connect(src); }
    public PipedReader() {}

    public void connect(PipedWriter src) throws IOException { src.connect(this); }

    private void checkWritable() throws IOException {
        if (!connected) throw new IOException("Pipe not connected");
        if (closedByWriter || closedByReader) throw new IOException("Pipe closed");
        if (readSide != null && !readSide.isAlive()) throw new IOException("Read end dead");
    }

    synchronized void receive(int b) throws IOException {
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
        buffer[in++] = (char) b;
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
        int b = buffer[out++];
        if (out >= buffer.length) out = 0;
        if (in == out) in = -1;
        return b;
    }

    public synchronized int read(char[] b, int off, int len) throws IOException {
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        int c = read();
        if (c < 0) return -1;
        b[off] = (char) c;
        int n = 1;
        while (in >= 0 && n < len) {
            b[off + n++] = buffer[out++];
            if (out >= buffer.length) out = 0;
            if (in == out) in = -1;
        }
        notifyAll();
        return n;
    }

    public synchronized boolean ready() throws IOException {
        if (!connected) throw new IOException("Pipe not connected");
        if (closedByReader) throw new IOException("Pipe closed");
        return in >= 0;
    }

    public void close() throws IOException {
        synchronized (this) {
            closedByReader = true;
            in = -1;
            notifyAll();
        }
    }
}
