package com.veltra.svc.pwr;

/**
 * The battery monitor's status record itself (the fields read the live record); waiters
 * synchronize on the object and wait for the monitor's notification.
 */
public final class PowerStatusData {
    public static final int CHANGE_SOURCE = 1;
    public static final int CHANGE_BATTERY_STATE = 2;
    public static final int CHANGE_LEVEL = 4;
    public static final int CHANGE_WEAK_REMINDER = 8;

    private static final String[] STATES = {"UNKNOWN", "NONE", "FATAL", "CRITICAL", "WEAK", "LOW",
                                            "NORMAL", "HIGH", "FULL", "CHARGING", "CHARGED"};

    private int source;       // 1 no charger, 2 charger present
    private int batteryState; // 0-10
    private int level;        // percent
    private int changes;

    private PowerStatusData() {}

    public int getSource() { return source; }
    public boolean hasCharger() { return source == 2; }
    public int getBatteryState() { return batteryState; }
    public int getLevel() { return level; }
    public int getChanges() { return changes; }

    public static String stateName(int state) {
        return state >= 0 && state < STATES.length ? STATES[state] : "UNKNOWN";
    }
}
