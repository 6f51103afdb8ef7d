package com.veltra.svc.obex;

/**
 * Java's answers to the requests of the object store for the paths Java
 * serves. Each request gets exactly one answer; the status is one of the
 * constants below.
 */
public final class ObexFileSystem {
    public static final int OK = -2;
    public static final int DENIED = -3;
    public static final int NOT_FOUND = -4;
    public static final int FAILED = -1;

    /**
     * Answers a request with a text (the path of the file opened, or null) and a
     * value (the file's native handle).
     */
    public native void reply(int request, int status, String answer, int value);

    /** Answers an information request with five words and a name. */
    public native void replyInfo(int request, int status, int w0, int w1, int w2, int w3, int w4,
            String name);
}
