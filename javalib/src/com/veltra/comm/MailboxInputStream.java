package com.veltra.comm;

import java.io.IOException;
import java.io.InputStream;

/** The input of a GSM serial port. */
final class MailboxInputStream extends InputStream {
    private final MailboxPort port;
    private final int record;

    MailboxInputStream(MailboxPort port, int record) {
        this.port = port;
        this.record = record;
    }

    public native int read() throws IOException;
    public native int read(byte[] b) throws IOException;
    public native int read(byte[] b, int off, int len) throws IOException;
    public native int available() throws IOException;
}
