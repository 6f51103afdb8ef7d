package com.veltra.os;

/** The kernel's OS event queue: text records "KIND EVENT NUMBER" that drivers post. */
public final class OsEvents {
    private OsEvents() {}

    /** The next record's text (waits for one); the empty text when the wait was interrupted. */
    public static native String next();

    /** Posts "KIND EVENT NUMBER"; kind and event together hold at most 107 characters. */
    public static native void post(String kind, String event, int number);
}
