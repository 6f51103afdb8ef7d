package java.io;

/** The writing end of a character pipe to a PipedReader on another thread. */
public class PipedWriter extends Writer {
    private PipedReader sink;

    public PipedWriter(PipedReader snk) throws IOException { connect(snk); }
    public PipedWriter() {}

    public synchronized void connect(PipedReader snk) throws IOException {
        if (snk == null) throw new NullPointerException();
        if (sink != null || snk.connected) throw new IOException("Already connected");
        sink = snk;
        snk.connected = true;
    }

    public void write(int b) throws IOException {
        if (sink == null) throw new IOException("Pipe not connected");
        sink.receive(b);
    }

    public void write(char[] b, int off, int len) throws IOException {
        if (sink == null) throw new IOException("Pipe not connected");
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        for (int i = 0; i < len; i++) sink.receive(b[off + i]);
    }

    public synchronized void flush() throws IOException {
        if (sink != null) {
            synchronized (sink) {
                sink.notifyAll();
            }
        }
    }

    public void close() throws IOException {
        if (sink != null) sink.receivedLast();
    }
}
