package com.veltra.svc.bluetooth.event;

import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.USChAsyncEP;
import com.veltra.svc.bluetooth.UpStrChannel;
import javax.bluetooth.RemoteDevice;

/**
 * A device asks for something: a PIN (3), an authorization of the service node in value with
 * its channel and service words (4); or a pairing ended (5, value 0 paired).
 */
public class RemDevEvt extends BluetoothEvent {
    public final RemoteDevice device;
    public final USChAsyncEP endpoint;
    public final int value;
    public final int channelWord;
    public final int serviceWord;

    public RemDevEvt(UpStrChannel channel, int code, RemoteDevice device, int value) {
        this(channel, code, device, value, 0, 0);
    }

    public RemDevEvt(UpStrChannel channel, int code, RemoteDevice device, int value, int channelWord,
                     int serviceWord) {
        super(channel, code);
        this.device = device;
        this.endpoint = null;
        this.value = value;
        this.channelWord = channelWord;
        this.serviceWord = serviceWord;
    }

    public RemDevEvt(UpStrChannel channel, int code, USChAsyncEP endpoint, int value,
                     RemoteDevice device) {
        super(channel, code);
        this.device = device;
        this.endpoint = endpoint;
        this.value = value;
        this.channelWord = 0;
        this.serviceWord = 0;
    }
}
