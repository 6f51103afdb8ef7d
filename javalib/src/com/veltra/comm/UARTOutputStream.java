package com.veltra.comm;

import java.io.IOException;
import java.io.OutputStream;

/** The output of a UART port; flush waits until the transmit ring is empty. */
final class UARTOutputStream extends OutputStream {
    private final int record;
    private final UARTPort port;

    UARTOutputStream(int record, UARTPort port) {
        this.record = record;
        this.port = port;
    }

    public native void write(int b) throws IOException;
    public native void write(byte[] b) throws IOException;
    public native void write(byte[] b, int off, int len) throws IOException;
    public native void flush() throws IOException;
}
