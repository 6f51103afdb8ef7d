package com.veltra.net;

import java.io.IOException;
import java.io.InputStream;

/** The input of a datagram stream: each read takes one datagram (what does not fit is lost). */
final class UDPInputStream extends InputStream {
    private final UDPStreamImpl impl;

    UDPInputStream(UDPStreamImpl impl) { this.impl = impl; }

    public native int read() throws IOException;
    public native int read(byte[] b, int off, int len) throws IOException;
    public native int available() throws IOException;

    public int read(byte[] b) throws IOException {
        return read(b, 0, b.length);
    }
}
