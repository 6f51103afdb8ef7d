package com.veltra.comm;

import java.io.IOException;
import java.io.OutputStream;

/** The output of a GSM serial port. */
final class MailboxOutputStream extends OutputStream {
    private final int record;
    private final MailboxPort port;

    MailboxOutputStream(int record, MailboxPort port) {
        this.record = record;
        this.port = port;
    }

    public native void write(int b) throws IOException;
    public native void write(byte[] b) throws IOException;
    public native void write(byte[] b, int off, int len) throws IOException;
}
