package com.veltra.audio;

/** Sine tones and DTMF keys. A Tone object is the peer of one playing tone. */
public final class Tone {
    private int tone;
    private int endedEarly;

    /** Starts a tone (20 to 11025 Hz, at least 11 ms); its handle, or 0. */
    public static native int start(int frequency, int milliseconds, int volume, Tone peer);
    public static native void dtmfStart(int key, int milliseconds);
    /** The DTMF tone of a key character ('0' to '9', '*', '#', 'A' to 'D'). */
    public static native void dtmfKey(char key, int milliseconds);
    public static native void dtmfStop();

    /** Plays a tone with this object as its peer; false when none could be started. */
    public boolean play(int frequency, int milliseconds, int volume) {
        return start(frequency, milliseconds, volume, this) != 0;
    }
    /** True while the tone still plays. */
    public boolean playing() {
        return tone != 0;
    }
    /** Stops the tone. */
    public native void stop();
}
