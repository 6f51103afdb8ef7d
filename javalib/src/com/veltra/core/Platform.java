package com.veltra.core;

import com.veltra.os.DeviceEventWaiter;
import com.veltra.os.OsEventReader;
import com.veltra.os.input.InputThread;
import com.veltra.svc.pwr.PowerEventWaiter;

/**
 * The services the platform's start made, for the applications: the OS event reader, the
 * device event waiters (USB, IrDA, NetworkTraffic, HD), the input thread and the power event
 * waiter. A service that failed to start is null. The one record is a final static, so every
 * Java process sees the system process's services.
 */
public final class Platform {
    public static final Platform current = new Platform();

    OsEventReader osEvents;
    DeviceEventWaiter[] devices = new DeviceEventWaiter[0];
    InputThread input;
    PowerEventWaiter power;

    private Platform() {}

    public OsEventReader osEvents() { return osEvents; }
    public InputThread input() { return input; }
    public PowerEventWaiter power() { return power; }

    /** The waiter of "USB", "IrDA", "NetworkTraffic" or "HD", or null. */
    public DeviceEventWaiter device(String name) {
        String thread = name + " events";
        for (int i = 0; i < devices.length; i++)
            if (devices[i] != null && devices[i].getName().equals(thread)) return devices[i];
        return null;
    }
}
