package com.veltra.os;

/** The hard-drive (SD card) event object. */
public final class HD {
    public static final int NO_MEDIUM = 0;
    public static final int SCANNING = 1;
    public static final int MOUNTED = 2;
    public static final int UNUSABLE = 3;

    private HD() {}

    public static native HD createInstance();
    public static native int getState();
}
