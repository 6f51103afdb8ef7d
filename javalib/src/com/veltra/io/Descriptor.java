package com.veltra.io;

import java.io.IOException;
import java.io.SyncFailedException;

/** A reference to an open file shared by streams: the first field is the native open file. */
public abstract class Descriptor {
    protected int handle;
    protected Volume volume;

    public int handle() { return handle; }
    public Volume getVolume() { return volume; }
    /** Takes a reference of its own to the open file of handle. */
    public void share(int handle, Volume volume) throws IOException {
        this.handle = handle;
        this.volume = volume;
        try {
            acquire();
        } catch (IOException e) {
            this.handle = 0;
            throw e;
        }
    }
    public abstract void acquire() throws IOException;
    public abstract boolean valid();
    public abstract void sync() throws SyncFailedException;
    public abstract void release();

    protected void finalize() { release(); }
}
