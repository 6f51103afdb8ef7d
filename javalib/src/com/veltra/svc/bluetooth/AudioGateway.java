package com.veltra.svc.bluetooth;

/**
 * The handset as the audio gateway of a headset or hands-free unit: connection, the roles'
 * requests, and the call signalling. Every call returns 0 for success or a failure value
 * (FAILED unless a call says otherwise); the gateway's events reach the Bluetooth event queue
 * given to agConnect or agRoleStart. Gateway calls are made from one thread at a time.
 */
public final class AudioGateway {
    public static final int FAILED = 0x7fffffff;
    /** agConnect's results. */
    public static final int CONNECTED_HANDSFREE = 0x7fff, CONNECTED_HEADSET = 0x7ffe;

    private AudioGateway() {}

    /** Connects the device (6 bytes, least significant first): hands-free, else headset. */
    public static native int agConnect(int queue, byte[] address);
    public static native int agRoleStart(int queue);
    public static native int agHandsfreeRequest();
    public static native int agRoleRequest();
    public static native int agDisconnect();
    /** stop 0 starts ringing, any other value stops it. */
    public static native int agRing(int stop, int value);
    public static native int agIndicatorEvent(int indicator, int value);
    public static native int agRelease();
    public static native int agSetSpeakerGain(int gain);
    public static native int agRingWithCallerId(String number);
    public static native int agCallWaiting(String number);
}
