package com.veltra.io;

/** A file of the handset's file systems. */
public class File {
    private String path;

    public File(String path) { this.path = path; }
    public String getPath() { return path; }
    public native boolean exists();
}
