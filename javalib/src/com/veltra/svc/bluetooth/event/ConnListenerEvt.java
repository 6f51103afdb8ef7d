package com.veltra.svc.bluetooth.event;

import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.USChAsyncEP;
import com.veltra.svc.bluetooth.UpStrChannel;

/** The link of a subscribed service node went down (6). */
public class ConnListenerEvt extends BluetoothEvent {
    public final USChAsyncEP endpoint;
    public final String address;
    public final int node;

    public ConnListenerEvt(UpStrChannel channel, int code, USChAsyncEP endpoint, String address,
                           int node) {
        super(channel, code);
        this.endpoint = endpoint;
        this.address = address;
        this.node = node;
    }
}
