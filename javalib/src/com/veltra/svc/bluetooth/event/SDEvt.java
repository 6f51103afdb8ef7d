package com.veltra.svc.bluetooth.event;

import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.USChAsyncEP;
import com.veltra.svc.bluetooth.UpStrChannel;

/**
 * A service search found a record (0x10003: its attribute list, value its byte count) or ended
 * (0x10004, value 1 records came, 4 none, 2 cancelled, 3 failed, 6 device not reachable).
 */
public class SDEvt extends BluetoothEvent {
    public static final int RECORD = 0x10003;
    public static final int DONE = 0x10004;

    public final int transaction;
    public final USChAsyncEP endpoint;
    public final byte[] bytes;
    public final int value;

    public SDEvt(UpStrChannel channel, int code, int transaction, USChAsyncEP endpoint, byte[] bytes,
                 int value) {
        super(channel, code);
        this.transaction = transaction;
        this.endpoint = endpoint;
        this.bytes = bytes;
        this.value = value;
    }
}
