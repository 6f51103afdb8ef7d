package com.veltra.os;

import java.io.IOException;

/**
 * Whole partitions (erase blocks) of the NOR flash devices. The boot partition (device 0,
 * partition 0) may be read but never written or erased; a transfer must lie inside its
 * partition (IndexOutOfBoundsException otherwise).
 */
public final class RawFlash {
    private RawFlash() {}
    public static native int deviceCount();
    public static native int partitionCount(int device);
    public static native int partitionSize(int device, int partition);
    /** 0 when written. */
    public static native int write(int device, int partition, int offset, byte[] buf, int off, int len)
        throws IOException;
    /** len when read. */
    public static native int read(int device, int partition, int offset, byte[] buf, int off, int len)
        throws IOException;
    /** 0 when erased, -1 for the boot partition or a failure. */
    public static native int erase(int device, int partition);
}
