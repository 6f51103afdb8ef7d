package com.veltra.io;

/** A volume of the FAT file system. */
public class FatVolume extends Volume {
    FatVolume(int volume, String name) { super(volume, name); }

    public File file(String path) { return new FatFile(this, path); }
    public FileInput newInput() { return new FatInput(); }
    public FileOutput newOutput() { return new FatOutput(); }
    public FileRandom newRandom() { return new FatRandom(); }
    public Descriptor newDescriptor() { return new FatDescriptor(); }
    /** The FAT volume of the card now mounted (0 when none). */
    static native int mounted();
    /** The card's identification (CRC-32 of its identification register). */
    public native long mediaId();
    public native long usedBytes();
    public native long freeBytes();
    public native long totalBytes();
}
