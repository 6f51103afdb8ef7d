package com.veltra.svc.klvn;

/**
 * The device events that the Java side hands to the browser suite. They are
 * taken from run level 0 up and are ignored before.
 */
public final class SuiteEvents {
    public native void postKeyDown(long javaKey);

    public native void postKeyUp(long javaKey);

    public native void postBearerStatus(int a, int b, int cause);

    public static native void postNetworkEvent44(int a, int b);

    public static native void postNetworkEvent22(int value);

    public static native void postNetworkEvent21(int value);

    public static native void postEvent6();

    /**
     * A bearer (with its access point) goes down: the suite is told, and once
     * its SMS/WDP side has dealt with it the connection manager hears of it
     * through {@link ConnectionManager#goingDownEventProcessed}.
     */
    public static native void bearerGoingDown(int bearer, int nap);
}
