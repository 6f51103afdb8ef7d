package com.veltra.svc.obex.event;

import com.veltra.svc.obex.ObexEvent;
import com.veltra.svc.obex.USChAsyncEP;
import com.veltra.svc.obex.UpStrChannel;
import javax.bluetooth.RemoteDevice;

/** A transport event (0x10001): a link to a device, with the cookie and a value. */
public class TPEvt extends ObexEvent {
    public final int cookie;
    public final USChAsyncEP endpoint;
    public final RemoteDevice device;
    public final int value;

    public TPEvt(UpStrChannel channel, int code, int cookie, USChAsyncEP endpoint,
                 RemoteDevice device, int value) {
        super(channel, code);
        this.cookie = cookie;
        this.endpoint = endpoint;
        this.device = device;
        this.value = value;
    }
}
