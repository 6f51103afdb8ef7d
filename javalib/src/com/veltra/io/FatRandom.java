package com.veltra.io;

import java.io.IOException;

/** An open file of the FAT file system read and written at any position. */
public class FatRandom extends FileRandom {
    public native void open(Volume volume, String path, boolean writable) throws IOException;
    public native int read(byte[] b, int off, int len) throws IOException;
    public native void readFully(byte[] b, int off, int len) throws IOException;
    public native void write(byte[] b, int off, int len) throws IOException;
    public native long getFilePointer() throws IOException;
    public native void seek(long position) throws IOException;
    public native long length() throws IOException;
    public native void setLength(long length) throws IOException;
    public native void close() throws IOException;
    public native void release();
}
