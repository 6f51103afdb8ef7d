package com.veltra.svc.obex;

/** An event of the OBEX service, taken from an upstream channel's queue. */
public class ObexEvent {
    public final UpStrChannel channel;
    public final int code;

    public ObexEvent(UpStrChannel channel, int code) {
        this.channel = channel;
        this.code = code;
    }
}
