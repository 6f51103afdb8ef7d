package com.veltra.audio;

/** A pair of kernel semaphores through which a Java thread waits for audio events. */
public final class AudioEvents {
    private int waitSemaphore;
    private int signalSemaphore;
    /** True when both semaphores were made. */
    public native boolean initEvents();
    /** Waits for the next event; false when the wait was interrupted (the channel is then gone). */
    public native boolean waitEvent();
    /** 0 signals the other side; anything else closes the channel. */
    public native boolean signalEvent(int close);
}
