package com.veltra.io;

import java.io.IOException;

/**
 * A file of one of the handset's volumes: a path from the volume's root, components separated
 * by "/", without a leading "/" (the empty path is the root). Each file system's subclass keeps
 * its native state in the first field; the natives read the three fields by position.
 */
public abstract class File {
    protected int handle;
    protected Volume volume;
    protected String path;

    protected File(Volume volume, String path) {
        this.volume = volume;
        this.path = path;
    }

    public Volume getVolume() { return volume; }
    public String getPath() { return path; }

    public abstract String[] list();
    public abstract File[] listFiles();
    public abstract boolean exists();
    public abstract boolean isFile();
    public abstract boolean isDirectory();
    public abstract boolean canRead();
    public abstract boolean canWrite();
    public abstract boolean isHidden();
    public abstract long length();
    public abstract long lastModified();
    public abstract boolean setLastModified(long time);
    public abstract boolean setReadOnly();
    public abstract boolean renameTo(File to);
    public abstract boolean createNewFile() throws IOException;
    public abstract boolean delete();
    public abstract boolean mkdir();
    /** The attribute word: 2 readable, 4 writable, 8 hidden. */
    public abstract int getAttributes();
    public abstract boolean grantAttributes(int attributes) throws IOException;
    public abstract boolean revokeAttributes(int attributes) throws IOException;
    /** Drops what the object caches of its file. */
    public abstract void release();

    protected void finalize() { release(); }
}
