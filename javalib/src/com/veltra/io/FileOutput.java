package com.veltra.io;

import java.io.IOException;

/** An open file written from its start or its end: the first field is the native open file. */
public abstract class FileOutput {
    protected int handle;

    public int handle() { return handle; }
    public abstract void open(Volume volume, String path, boolean append) throws IOException;
    /** Shares the open file of a descriptor. */
    public abstract void openFd(int handle) throws IOException;
    public abstract void write(int b) throws IOException;
    public abstract void write(byte[] b, int off, int len) throws IOException;
    public abstract void close() throws IOException;
    public abstract void release();
}
