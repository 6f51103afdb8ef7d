package com.veltra.svc.obex;

/**
 * The operations of an outgoing Object Push connection, named by its cookie.
 * Each starts the operation and answers at once: 0, or ObexService.FAILED when
 * the client is gone, a text is missing or empty, or the operation cannot start
 * now. Its end (and, for a Put, its progress) arrives as an event with the
 * endpoint on the operation queue.
 */
public final class ObexPushSession {
    /** Sends the file under the name and MIME type. */
    public native int put(int cookie, String name, String type, String file, int queue,
            USChAsyncEP endpoint);

    /** Fetches the object of the type and name into the file. */
    public native int get(int cookie, String type, String name, String file, int queue,
            USChAsyncEP endpoint);

    /** Changes the peer's folder to name; with up set, from the parent. */
    public native int setPath(int cookie, int up, String name, int queue, USChAsyncEP endpoint);

    /** Records who hears of the rest of the operation in progress. */
    public native int resume(int cookie, int flag, int queue, USChAsyncEP endpoint);

    /** Aborts the operation in progress. */
    public native int abort(int cookie);
}
