package com.veltra.io;

import java.io.IOException;
import java.io.SyncFailedException;

/** A shared reference to an open file of the FAT file system. */
public class FatDescriptor extends Descriptor {
    public native void acquire() throws IOException;
    public native boolean valid();
    /** FAT writes reach the card's sectors as they are made; only an open file syncs. */
    public void sync() throws SyncFailedException {
        if (!valid()) throw new SyncFailedException("file closed");
    }
    public native void release();
}
