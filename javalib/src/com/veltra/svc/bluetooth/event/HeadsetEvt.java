package com.veltra.svc.bluetooth.event;

import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.UpStrChannel;

/**
 * An event of the headset audio gateway: a headset connected (0x40001, with its address text),
 * the audio connection released (0x40002), the headset disconnected (0x40003), its button
 * pressed (0x40004), or its speaker (0x40005) or microphone (0x40006) gain in value.
 */
public class HeadsetEvt extends BluetoothEvent {
    public final int value;
    public final String address;

    public HeadsetEvt(UpStrChannel channel, int code, int value) {
        this(channel, code, value, null);
    }

    public HeadsetEvt(UpStrChannel channel, int code, int value, String address) {
        super(channel, code);
        this.value = value;
        this.address = address;
    }
}
