package com.veltra.svc.obex.event;

import com.veltra.svc.obex.ObexEvent;
import com.veltra.svc.obex.UpStrChannel;

/**
 * A request of the object store for a path Java serves; each gets exactly one answer through
 * {@link com.veltra.svc.obex.ObexFileSystem}. Open (0x50001, value the mode: 1 read, 2 write,
 * 16 append), close (0x50004), information (0x50005), folder (0x50007, value 1 to create it
 * when missing),
 * first entry of a folder (0x50008, value the search), next entry and end of a search (0x50009,
 * 0x50010, value the search), and the three-text request (0x50011).
 */
public class FSEvt extends ObexEvent {
    public static final int OPEN = 0x50001;
    public static final int CLOSE = 0x50004;
    public static final int INFO = 0x50005;
    public static final int FOLDER = 0x50007;
    public static final int FIRST = 0x50008;
    public static final int NEXT = 0x50009;
    public static final int END = 0x50010;

    public final int request;
    public final String path;
    public final String second;
    public final String third;
    public final int value;

    public FSEvt(UpStrChannel channel, int code, int request, String path, int value) {
        this(channel, code, request, path, null, null, value);
    }

    public FSEvt(UpStrChannel channel, int code, int request, String path) {
        this(channel, code, request, path, null, null, 0);
    }

    public FSEvt(UpStrChannel channel, int code, int request, int value) {
        this(channel, code, request, null, null, null, value);
    }

    public FSEvt(UpStrChannel channel, int code, int request, String path, String second,
                 String third) {
        this(channel, code, request, path, second, third, 0);
    }

    private FSEvt(UpStrChannel channel, int code, int request, String path, String second,
                  String third, int value) {
        super(channel, code);
        this.request = request;
        this.path = path;
        this.second = second;
        this.third = third;
        this.value = value;
    }
}
