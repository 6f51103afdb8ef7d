package com.veltra.io;

import java.io.IOException;

/** A file of the RAM volume's RAM file system. */
public class RamFile extends File {
    public RamFile(Volume volume, String path) {
        super(volume, path);
    }

    public native String[] list();
    public native File[] listFiles();
    public native boolean exists();
    public native boolean isFile();
    public native boolean isDirectory();
    public native boolean canRead();
    public native boolean canWrite();
    public native boolean isHidden();
    public native long length();
    public native long lastModified();
    public native boolean setLastModified(long time);
    public native boolean setReadOnly();
    public native boolean renameTo(File to);
    public native boolean createNewFile() throws IOException;
    public native boolean delete();
    public native boolean mkdir();
    public native int getAttributes();
    public native boolean grantAttributes(int attributes) throws IOException;
    public native boolean revokeAttributes(int attributes) throws IOException;
    public native void release();
}
