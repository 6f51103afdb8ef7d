package com.veltra.svc.obex.event;

import com.veltra.svc.obex.ObexEvent;
import com.veltra.svc.obex.USChAsyncEP;
import com.veltra.svc.obex.UpStrChannel;

/**
 * The bytes of an operation (0x10003 to 0x10006), or null when none came. The count is the
 * number of bytes.
 */
public class OpEvt extends ObexEvent {
    public final int cookie;
    public final byte[] bytes;
    public final USChAsyncEP endpoint;
    public final int count;

    public OpEvt(UpStrChannel channel, int code, int cookie, byte[] bytes, USChAsyncEP endpoint,
                 int count) {
        super(channel, code);
        this.cookie = cookie;
        this.bytes = bytes;
        this.endpoint = endpoint;
        this.count = count;
    }
}
