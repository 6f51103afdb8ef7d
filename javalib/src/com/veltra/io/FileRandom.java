package com.veltra.io;

import java.io.IOException;

/** An open file read and written at any position: the first field is the native open file. */
public abstract class FileRandom {
    protected int handle;

    public int handle() { return handle; }
    public abstract void open(Volume volume, String path, boolean writable) throws IOException;
    public abstract int read(byte[] b, int off, int len) throws IOException;
    /** Reads exactly len bytes; EOFException at the end of the file. */
    public abstract void readFully(byte[] b, int off, int len) throws IOException;
    public abstract void write(byte[] b, int off, int len) throws IOException;
    public abstract long getFilePointer() throws IOException;
    public abstract void seek(long position) throws IOException;
    public abstract long length() throws IOException;
    public abstract void setLength(long length) throws IOException;
    public abstract void close() throws IOException;
    public abstract void release();
}
