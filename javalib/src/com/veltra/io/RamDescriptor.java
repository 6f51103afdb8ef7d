package com.veltra.io;

import java.io.IOException;
import java.io.SyncFailedException;

/** A shared reference to an open file of the RAM file system. */
public class RamDescriptor extends Descriptor {
    public native void acquire() throws IOException;
    public native boolean valid();
    public native void sync() throws SyncFailedException;
    public native void release();
}
