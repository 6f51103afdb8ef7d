package com.veltra.svc.bluetooth.event;

import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.UpStrChannel;

/** A link to a device came up (1) or went down (2). */
public class SysEvt extends BluetoothEvent {
    public final String address;

    public SysEvt(UpStrChannel channel, int code, String address) {
        super(channel, code);
        this.address = address;
    }
}
