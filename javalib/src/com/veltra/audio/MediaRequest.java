package com.veltra.audio;

/**
 * A media thread's request to the Java side. The Java side fills {@code data}, sets
 * {@code status} (a byte count, -1 for no data, -2 to cancel) and state 3, then completes.
 */
public class MediaRequest {
    public static final int ANSWERED = 3;
    public static final int NO_DATA = -1;
    public static final int CANCELLED = -2;

    public int state;
    public int request;
    public int status;
    public byte[] data;

    /** Hands the answer to the native request. */
    public native void completeRequest();
}
