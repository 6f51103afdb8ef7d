package com.veltra.comm;

import java.io.IOException;
import java.io.InterruptedIOException;
import java.io.OutputStream;

/**
 * The output of the IrCOMM port. The link takes bytes as it has frames for them (they go out
 * within 5 ms, or once a frame is full); while it has none free, the writer waits.
 */
final class IrCOMMOutputStream extends OutputStream {
    private static final int WAIT_MS = 5;
    private final int record;
    private final IrCOMMPort port;

    IrCOMMOutputStream(int record, IrCOMMPort port) {
        this.record = record;
        this.port = port;
    }

    /** Bytes of the range the link took, 0 while it has no free frame. */
    private native int writeNative(byte[] b, int off, int len) throws IOException;

    public void write(int b) throws IOException {
        write(new byte[] {(byte) b}, 0, 1);
    }

    public void write(byte[] b) throws IOException {
        write(b, 0, b.length);
    }

    public void write(byte[] b, int off, int len) throws IOException {
        if (b == null || off < 0 || len < 0 || off + len > b.length || off + len < 0)
            throw new IndexOutOfBoundsException();
        while (len > 0) {
            if (port.closed != 0) throw new IOException("port not open");
            int n = writeNative(b, off, len);
            off += n;
            len -= n;
            if (n == 0) {
                try {
                    Thread.sleep(WAIT_MS);
                } catch (InterruptedException e) {
                    throw new InterruptedIOException("Operation interrupted");
                }
            }
        }
    }

    public void flush() {}
}
