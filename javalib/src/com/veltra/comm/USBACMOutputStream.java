package com.veltra.comm;

import java.io.IOException;
import java.io.OutputStream;

/** The output of the USB ACM port: each write is queued to the host at once. */
final class USBACMOutputStream extends OutputStream {
    private final int record;
    private final USBACMPort port;

    USBACMOutputStream(int record, USBACMPort port) {
        this.record = record;
        this.port = port;
    }

    public native void write(int b) throws IOException;
    public native void write(byte[] b) throws IOException;
    public native void write(byte[] b, int off, int len) throws IOException;
    public native void flush() throws IOException;
}
