package com.veltra.audio;

/**
 * A media object of the media framework: the kernel thread running its engine (set by the
 * framework) and the lock word that guards it.
 */
public class MediaObject {
    private int engineThread;
    private int lock;

    public native void createLock();
    public native void freeLock();
    /** Raises the engine thread to the priority of playing media. */
    public native void raiseThreadPriority();
    /** Lowers the engine thread back to an idle media's priority. */
    public native void lowerThreadPriority();
    public native void nop();
    /** The media clock in microseconds. */
    public static native long timeMicros();
}
