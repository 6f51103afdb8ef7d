package com.veltra.io;

import java.io.OutputStream;

/** The running program's standard output or error, a byte at a time. */
public class ConsoleStream extends OutputStream {
    private final int which;

    public ConsoleStream(int which) { this.which = which; }
    public void write(int b) { write0(which, b); }
    private static native void write0(int which, int b);
}
