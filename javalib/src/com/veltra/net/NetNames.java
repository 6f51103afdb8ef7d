package com.veltra.net;

/**
 * The handset's host and domain names ("localhost" and "localdomain" until set), its local
 * address and the two time servers (the BOOTP client fills them too); setting the second one
 * starts a time-protocol synchronisation on a thread of the stack.
 */
public final class NetNames {
    private NetNames() {}

    public static native String getDomainName();
    public static native void setDomainName(String name);
    public static native String getHostName();
    public static native void setHostName(String name);
    public static native int localAddress();
    public static native int packetHook(byte[] packet);
    public static native int answeringTimeServer();
    public static native int timeServer(int index);
    public static native int[] timeServers();
    public static native void setTimeServer(int index, int address);
}
