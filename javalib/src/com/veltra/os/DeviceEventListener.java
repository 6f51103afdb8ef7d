package com.veltra.os;

public interface DeviceEventListener {
    /** The device ("USB", "IrDA", "NetworkTraffic", "HD") and its new state. */
    void deviceEvent(String device, int state);
}
