package com.veltra.audio;

/** The audio path state, the key-press feedback settings and the vibration switch. */
public final class AudioControl {
    public AudioControl() {}
    /** Asks the audio driver for a path state (with its setting, flag and value). */
    public static native void setAudioState(int state, int setting, boolean flag, int value);
    /** Key-press feedback: 0 a click, 1 the key's DTMF tone, 2 the second tone. */
    public native void setKeySoundMode(int mode);
    public native void setKeySoundsOn(boolean on);
    public native void setKeySoundVolume(int volume);
    /** Switching vibration off also stops a running vibration. */
    public native void setVibrationOn(boolean on);
    public native void nop1();
    public native void nop2(int any);
}
