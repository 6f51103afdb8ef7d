package com.veltra.io;

/** A volume of the RAM file system. */
public class RamVolume extends Volume {
    RamVolume(String name) { super(0, name); }

    public File file(String path) { return new RamFile(this, path); }
    public FileInput newInput() { return new RamInput(); }
    public FileOutput newOutput() { return new RamOutput(); }
    public FileRandom newRandom() { return new RamRandom(); }
    public Descriptor newDescriptor() { return new RamDescriptor(); }
    /** Recovers the volume after a reset and empties its "tmp" directory. */
    native void start() throws java.io.IOException;
    public native long usedBytes();
    public native long freeBytes();
    public native long totalBytes();
}
