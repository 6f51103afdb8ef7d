package com.veltra.io;

import java.io.IOException;

/** An open file read from its start: the first field is the native open file, 0 when none. */
public abstract class FileInput {
    protected int handle;

    public int handle() { return handle; }
    public abstract void open(Volume volume, String path) throws IOException;
    /** Shares the open file of a descriptor. */
    public abstract void openFd(int handle) throws IOException;
    public abstract int read() throws IOException;
    public abstract int read(byte[] b, int off, int len) throws IOException;
    public abstract long skip(long n) throws IOException;
    public abstract int available() throws IOException;
    public abstract void close() throws IOException;
    public abstract void release();
}
