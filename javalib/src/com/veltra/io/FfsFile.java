package com.veltra.io;

import java.io.IOException;

/** A file of a flash volume's flash file system. */
public class FfsFile extends File {
    public FfsFile(Volume volume, String path) {
        super(volume, path);
        handle = volume.handle;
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
    /** The flash file system caches nothing for a file object. */
    public void release() {}
}
