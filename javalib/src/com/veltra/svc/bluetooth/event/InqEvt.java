package com.veltra.svc.bluetooth.event;

import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.USChAsyncEP;
import com.veltra.svc.bluetooth.UpStrChannel;
import javax.bluetooth.DeviceClass;
import javax.bluetooth.RemoteDevice;

/**
 * An inquiry found a device (0x10001) or ended (0x10002, value 0 completed, 5 cancelled, 7
 * failed).
 */
public class InqEvt extends BluetoothEvent {
    public static final int FOUND = 0x10001;
    public static final int DONE = 0x10002;

    public final USChAsyncEP endpoint;
    public final RemoteDevice device;
    public final DeviceClass deviceClass;
    public final int value;

    public InqEvt(UpStrChannel channel, int code, USChAsyncEP endpoint, RemoteDevice device,
                  DeviceClass deviceClass, int value) {
        super(channel, code);
        this.endpoint = endpoint;
        this.device = device;
        this.deviceClass = deviceClass;
        this.value = value;
    }
}
