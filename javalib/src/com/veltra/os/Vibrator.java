package com.veltra.os;

/** The vibrator and the flashing of the display backlight. */
public final class Vibrator {
    private Vibrator() {}
    /** 1 when taken (at most 750 ms; under 10 ms stops), 0 with no vibrator or vibration off. */
    public static native int vibrate(int milliseconds);
    public static native void stop();
    /** 1 when flashing started or was prolonged; 0 stops it (and answers 0). */
    public static native int blinkBacklight(int milliseconds);
}
