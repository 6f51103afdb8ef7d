package com.veltra.io;

/** A volume of the flash file system. */
public class FfsVolume extends Volume {
    FfsVolume(int volume, String name) { super(volume, name); }

    public File file(String path) { return new FfsFile(this, path); }
    public FileInput newInput() { return new FfsInput(); }
    public FileOutput newOutput() { return new FfsOutput(); }
    public FileRandom newRandom() { return new FfsRandom(); }
    public Descriptor newDescriptor() { return new FfsDescriptor(); }
    /** The volume number of the n-th mounted flash volume, or -1. */
    static native int mounted(int n);
    public native long usedBytes();
    public native long freeBytes();
    public native long totalBytes();
}
