package com.veltra.svc.pwr;

/** The power service's natives: the status object and the board's power settings. */
public final class PowerService {
    private PowerService() {}

    /** The status object (one for the run, over the monitor's record); null on failure. */
    public static native PowerStatusData getPowerStatus();
    /** 1 when the real-time clock's alarm started the handset and its screen loaded. */
    public static native int startedByAlarm();
    public static native long getRtcDrift();
    public static native void setIndicator1(boolean on);
    public static native void setIndicator2(boolean on);
}
