package com.veltra.comm;

import java.io.IOException;
import java.io.InputStream;
import java.io.InterruptedIOException;

/** The input of the IrCOMM port: waits for data up to the port's receive time-out. */
final class IrCOMMInputStream extends InputStream {
    private static final int POLL_MS = 5;
    private final IrCOMMPort port;
    private final int record;

    IrCOMMInputStream(IrCOMMPort port, int record) {
        this.port = port;
        this.record = record;
    }

    private native int readNative() throws IOException;
    private native int readNative(byte[] b, int off, int len) throws IOException;
    public native int available() throws IOException;

    /** Waits until a byte is there; InterruptedIOException "Read timed out" when none came (on
     * the up time: the clock of day may be set meanwhile). */
    private void await() throws IOException {
        int timeout = port.timeout;
        long end = com.veltra.os.System.getUpTime() + timeout;
        while (available() == 0) {
            if (port.closed != 0) throw new IOException("port not open");
            if (timeout >= 0 && com.veltra.os.System.getUpTime() >= end) throw new InterruptedIOException("Read timed out");
            try {
                Thread.sleep(POLL_MS);
            } catch (InterruptedException e) {
                throw new InterruptedIOException("Operation interrupted");
            }
        }
    }

    public int read() throws IOException {
        await();
        return readNative();
    }

    public int read(byte[] b, int off, int len) throws IOException {
        if (b == null || off < 0 || len < 0 || off + len > b.length || off + len < 0)
            throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        await();
        return readNative(b, off, len);
    }

    public int read(byte[] b) throws IOException {
        return read(b, 0, b.length);
    }
}
