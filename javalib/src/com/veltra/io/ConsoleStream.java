package com.veltra.io;

import java.io.IOException;
import java.io.OutputStream;

/**
 * The console: the running thread group's standard output ("stdio"), its standard error ("err",
 * the output when the group has no error device), or the kernel debug channel ("serial"), written
 * a byte or a range at a time.
 */
public class ConsoleStream extends OutputStream {
    public static final int STDIO = 1;
    public static final int SERIAL = 2;
    public static final int ERR = 3;

    private final int channel;

    public ConsoleStream(int channel) { this.channel = channel; }

    public void write(int b) {
        if (channel == SERIAL)
            serialWrite(b);
        else if (channel == ERR)
            errWrite(b);
        else
            stdioWrite(b);
    }

    public void write(byte[] data, int offset, int length) {
        if (channel == SERIAL)
            serialWrite(data, offset, length);
        else if (channel == ERR)
            errWrite(data, offset, length);
        else
            stdioWrite(data, offset, length);
    }

    /** The next character of the thread group's standard input, or -1. */
    public static native int stdioRead() throws IOException;
    private static native void stdioWrite(int b);
    private static native void stdioWrite(byte[] data, int offset, int length);
    private static native void errWrite(int b);
    private static native void errWrite(byte[] data, int offset, int length);
    /** The next byte of the kernel debug channel, or -1. */
    public static native int serialRead() throws IOException;
    private static native void serialWrite(int b);
    private static native void serialWrite(byte[] data, int offset, int length);
}
