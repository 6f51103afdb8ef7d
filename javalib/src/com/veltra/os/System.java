package com.veltra.os;

/**
 * The handset's clocks and power: the true time (the RTC's drift included) and the raw time, the
 * RTC itself, a sleep counted by the RTC (which goes on while the processor sleeps), the up and
 * idle times, power-off and reboot.
 */
public final class System {
    private System() {}

    /** Milliseconds since the epoch, the RTC's drift included. */
    public static native long currentTimeMillis();
    /** Milliseconds since the epoch without the RTC's drift. */
    public static native long rawTimeMillis();
    public static native void setRtcDrift(int seconds);
    /** Sets the real-time clock to seconds since the epoch. */
    public static native void setRtc(int seconds);
    /** Sleeps whole RTC seconds (the milliseconds cut towards zero). */
    public static native void rtcSleep(long milliseconds) throws InterruptedException;
    /** Milliseconds since the handset started. */
    public static native long getUpTime();
    /** Milliseconds the processor has spent idle. */
    public static native long getIdleTime();
    /** Switches the handset off (does not return). */
    public static native void powerOff();
    public static native void reboot();
}
