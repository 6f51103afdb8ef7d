package com.veltra.svc.bluetooth;

/** An event of the Bluetooth service, taken from an upstream channel's queue. */
public class BluetoothEvent {
    public final UpStrChannel channel;
    public final int code;

    public BluetoothEvent(UpStrChannel channel, int code) {
        this.channel = channel;
        this.code = code;
    }
}
