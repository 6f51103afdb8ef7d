package com.veltra.net;

import java.io.IOException;
import java.io.InputStream;

/** The input of a TCP socket; reads wait up to the socket's time-out. */
final class TCPInputStream extends InputStream {
    private final TCPSocketImpl impl;

    TCPInputStream(TCPSocketImpl impl) { this.impl = impl; }

    public native int read() throws IOException;
    public native int read(byte[] b, int off, int len) throws IOException;
    public native int available() throws IOException;

    public int read(byte[] b) throws IOException {
        return read(b, 0, b.length);
    }

    public void close() throws IOException {
        impl.close();
    }
}
