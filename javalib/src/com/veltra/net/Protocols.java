package com.veltra.net;

/** Bare instances of the protocol classes, one per call (null when a class is missing). */
public final class Protocols {
    private Protocols() {}

    public static native Object tcp();
    public static native Object udp();
    public static native Object icmp();
    public static native Object igmp();
    public static native Object ip();
}
