package com.veltra.audio;

/** A kernel sound made from WAV data. */
public final class Sound {
    private int sound;

    /** 1 when a sound was made of the first length bytes, 0 when not, or the kernel's error. */
    public native int create(byte[] wav, int length);
    /** Plays at a volume of 0 to 100; without noWait returns when the sound has ended. */
    public native boolean play(int volume, boolean noWait);
    public native void stop();
    public native void release();
}
