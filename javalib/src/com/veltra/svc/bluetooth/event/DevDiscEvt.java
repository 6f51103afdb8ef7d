package com.veltra.svc.bluetooth.event;

import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.USChAsyncEP;
import com.veltra.svc.bluetooth.UpStrChannel;
import javax.bluetooth.DeviceClass;

/**
 * A device discovery found a device with its name (7) or without (8), or ended (9, value 3
 * completed, 2 cancelled, 1 failed).
 */
public class DevDiscEvt extends BluetoothEvent {
    public final USChAsyncEP endpoint;
    public final String address;
    public final String name;
    public final DeviceClass deviceClass;
    public final int value;

    public DevDiscEvt(UpStrChannel channel, int code, USChAsyncEP endpoint, String address,
                      String name, DeviceClass deviceClass, int signal) {
        super(channel, code);
        this.endpoint = endpoint;
        this.address = address;
        this.name = name;
        this.deviceClass = deviceClass;
        this.value = signal;
    }

    public DevDiscEvt(UpStrChannel channel, int code, USChAsyncEP endpoint, String address,
                      int value) {
        this(channel, code, endpoint, address, null, null, value);
    }

    public DevDiscEvt(UpStrChannel channel, int code, USChAsyncEP endpoint, int value) {
        this(channel, code, endpoint, null, null, null, value);
    }
}
