package com.veltra.comm;

import java.io.IOException;
import java.io.InputStream;

/** The input of the Bluetooth serial port: reads wait up to the port's receive time-out. */
final class BluetoothInputStream extends InputStream {
    private final BluetoothPort port;
    private final int record;

    BluetoothInputStream(BluetoothPort port, int record) {
        this.port = port;
        this.record = record;
    }

    public native int read() throws IOException;
    public native int read(byte[] b) throws IOException;
    public native int read(byte[] b, int off, int len) throws IOException;
    public native long skip(long n) throws IOException;
    public native int available() throws IOException;
}
