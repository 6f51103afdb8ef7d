package com.veltra.svc.obex.event;

import com.veltra.svc.obex.ObexEvent;
import com.veltra.svc.obex.UpStrChannel;

/** An IrMC synchronisation client (its cookie) connected (0x40001) or disconnected (0x40002). */
public class SyncEvt extends ObexEvent {
    public final int cookie;

    public SyncEvt(UpStrChannel channel, int code, int cookie) {
        super(channel, code);
        this.cookie = cookie;
    }
}
