package com.veltra.audio;

/** The audio path state, the key-press feedback settings and the vibration switch. */
public final class AudioControl {
    public AudioControl() {}
    /** Asks the audio driver for a path state (with its setting, flag and value). */
    public static native void setAudioState(int state, int setting, boolean flag, int value);
    /** Key-press feedback modes: a click, the key's DTMF tone (a key without one clicks), the
     * second tone for every key. */
    public static final int KEY_SOUND_CLICK = 0, KEY_SOUND_DTMF = 1, KEY_SOUND_SECOND_TONE = 2;
    /** The audio driver's key-tone volume at start. */
    public static final int KEY_SOUND_VOLUME = 30;

    /** Key-press feedback: one of the KEY_SOUND modes. */
    public native void setKeySoundMode(int mode);
    public native void setKeySoundsOn(boolean on);
    public native void setKeySoundVolume(int volume);
    /** Switching vibration off also stops a running vibration. */
    public native void setVibrationOn(boolean on);
    public native void nop1();
    public native void nop2(int any);
}
