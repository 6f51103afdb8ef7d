package com.veltra.svc.obex.event;

import com.veltra.svc.obex.ObexEvent;
import com.veltra.svc.obex.USChAsyncEP;
import com.veltra.svc.obex.UpStrChannel;

/**
 * An Object Push event of a client (its cookie): connected (0x20001) or disconnected (0x20002);
 * an object offered (0x20003, 0x20005) with its name, type and length (-1 when not given); an
 * operation ended (0x20004 path, 0x20006 put, 0x20007 abort, 0x20008 get; result 1 success,
 * 2 failure); its progress (0x20009, result the bytes so far, total the whole).
 */
public class ObjectPushEvt extends ObexEvent {
    public static final int CONNECTED = 0x20001;
    public static final int DISCONNECTED = 0x20002;
    public static final int OFFERED = 0x20003;
    public static final int PUT_DONE = 0x20006;
    public static final int PROGRESS = 0x20009;

    public final int cookie;
    public final String name;
    public final String type;
    public final int length;
    public final int result;
    public final int total;
    public final USChAsyncEP endpoint;

    public ObjectPushEvt(UpStrChannel channel, int code, int cookie) {
        this(channel, code, cookie, null, null, -1, 0, 0, null);
    }

    public ObjectPushEvt(UpStrChannel channel, int code, int cookie, String name, String type,
                         int length) {
        this(channel, code, cookie, name, type, length, 0, 0, null);
    }

    public ObjectPushEvt(UpStrChannel channel, int code, int cookie, int result,
                         USChAsyncEP endpoint) {
        this(channel, code, cookie, null, null, -1, result, 0, endpoint);
    }

    public ObjectPushEvt(UpStrChannel channel, int code, int cookie, int result, int total,
                         USChAsyncEP endpoint) {
        this(channel, code, cookie, null, null, -1, result, total, endpoint);
    }

    private ObjectPushEvt(UpStrChannel channel, int code, int cookie, String name, String type,
                          int length, int result, int total, USChAsyncEP endpoint) {
        super(channel, code);
        this.cookie = cookie;
        this.name = name;
        this.type = type;
        this.length = length;
        this.result = result;
        this.total = total;
        this.endpoint = endpoint;
    }
}
