package com.veltra.os.input;

/** Settings of the keypad driver and the key layer. */
public final class Keypad {
    private Keypad() {}

    public static native void setMode(int mode);
    /** Seconds of an idle keypad before it locks; 0 turns the lock off. */
    public static native void setAutoLockDelay(int seconds);
    public static native void setKeyRepeatOff(boolean off);
}
