package com.veltra.comm;

import java.io.IOException;
import java.io.OutputStream;

/** The output of the Bluetooth serial port: a write returns once the link took its bytes. */
final class BluetoothOutputStream extends OutputStream {
    private final int record;
    private final BluetoothPort port;

    BluetoothOutputStream(int record, BluetoothPort port) {
        this.record = record;
        this.port = port;
    }

    public native void write(int b) throws IOException;
    public native void write(byte[] b) throws IOException;
    public native void write(byte[] b, int off, int len) throws IOException;
    public native void flush() throws IOException;
}
