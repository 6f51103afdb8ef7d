package com.veltra.os;

/**
 * The USB device event object: the driver's posts change the state and wake the waiters of the
 * one object that createInstance made (synchronize on it and wait).
 */
public final class USB {
    public static final int NOT_CONNECTED = 0;
    public static final int CONNECTED = 1;
    public static final int CONFIGURED = 2;

    private USB() {}

    /** The event object, replacing an earlier one; null with an exception pending on failure. */
    public static native USB createInstance();
    /** 0 not connected or disabled, 1 connected, 2 configured by the host. */
    public static native int getState();
    /** The USB function's name, "Unknown" while there is none. */
    public static native String getModeName();
    public static native int getConfigured();
    public static native int getSuspended();
}
