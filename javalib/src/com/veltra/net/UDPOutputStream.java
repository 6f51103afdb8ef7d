package com.veltra.net;

import java.io.IOException;
import java.io.OutputStream;

/** The output of a datagram stream: each write is one datagram to the peer. */
final class UDPOutputStream extends OutputStream {
    private final UDPStreamImpl impl;

    UDPOutputStream(UDPStreamImpl impl) { this.impl = impl; }

    public native void write(int b) throws IOException;
    public native void write(byte[] b, int off, int len) throws IOException;
    public native void flush() throws IOException;

    public void write(byte[] b) throws IOException {
        write(b, 0, b.length);
    }
}
