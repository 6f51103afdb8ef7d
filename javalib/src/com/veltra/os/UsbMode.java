package com.veltra.os;

/** The USB device port's function set (3: the network function) and its Ethernet address. */
public final class UsbMode {
    public static final int NETWORK = 3;

    private int unused0, unused1, unused2, unused3, unused4, unused5;
    private final int record; // 6: the network function's interface record

    public UsbMode() { record = networkRecord(); }

    private static native int networkRecord();
    /** Only NETWORK is taken; any other mode raises IllegalArgumentException "mode". */
    public native void setMode(int mode);
    /** Six bytes, else IllegalArgumentException. */
    public native void setEthernetAddress(byte[] address);
    /** Whether a host is connected. */
    public native boolean isConnected();
}
