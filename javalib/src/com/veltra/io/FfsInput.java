package com.veltra.io;

import java.io.IOException;

/** An open file of the flash file system read as a stream. */
public class FfsInput extends FileInput {
    public native void open(Volume volume, String path) throws IOException;
    public native void openFd(int handle) throws IOException;
    public native int read() throws IOException;
    public native int read(byte[] b, int off, int len) throws IOException;
    public native long skip(long n) throws IOException;
    public native int available() throws IOException;
    public native void close() throws IOException;
    public native void release();
}
