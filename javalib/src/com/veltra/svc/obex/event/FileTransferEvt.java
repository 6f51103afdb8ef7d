package com.veltra.svc.obex.event;

import com.veltra.svc.obex.ObexEvent;
import com.veltra.svc.obex.UpStrChannel;

/** A File Transfer client (its cookie) connected (0x30001) or disconnected (0x30002). */
public class FileTransferEvt extends ObexEvent {
    public final int cookie;

    public FileTransferEvt(UpStrChannel channel, int code, int cookie) {
        super(channel, code);
        this.cookie = cookie;
    }
}
