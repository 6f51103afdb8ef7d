package com.veltra.net;

import java.io.IOException;
import java.io.OutputStream;

/** The output of a TCP socket; a write returns once the stack took every byte. */
final class TCPOutputStream extends OutputStream {
    private final TCPSocketImpl impl;

    TCPOutputStream(TCPSocketImpl impl) { this.impl = impl; }

    public native void write(int b) throws IOException;
    public native void write(byte[] b, int off, int len) throws IOException;
    public native void flush() throws IOException;

    public void write(byte[] b) throws IOException {
        write(b, 0, b.length);
    }

    public void close() throws IOException {
        impl.close();
    }
}
