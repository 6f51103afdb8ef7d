package com.veltra.io;

import java.io.IOException;

/** An open file of the RAM file system written as a stream. */
public class RamOutput extends FileOutput {
    public native void open(Volume volume, String path, boolean append) throws IOException;
    public native void openFd(int handle) throws IOException;
    public native void write(int b) throws IOException;
    public native void write(byte[] b, int off, int len) throws IOException;
    public native void close() throws IOException;
    public native void release();
}
