package com.veltra.svc.obex;

/**
 * The handset's OBEX side as the Java OBEX service drives it: its start, the
 * Object Push, File Transfer and IrMC synchronisation servers it serves on
 * Bluetooth, IrDA and USB, the clients it accepts, and the outgoing Object
 * Push connection. A client is named by its cookie (server identifier in the
 * high half, client identifier in the low half). The int results are 0 for
 * success and {@link #FAILED} for failure unless a method says otherwise.
 */
public final class ObexService {
    public static final int FAILED = 0x07ffffff;

    public static final int KIND_OBJECT_PUSH = 2;
    public static final int KIND_FILE_TRANSFER = 3;
    public static final int KIND_SYNC = 4;

    public static final int TRANSPORT_BLUETOOTH = 1;
    public static final int TRANSPORT_IRDA = 2;
    public static final int TRANSPORT_USB = 4;

    /** Starts the OBEX side once; later calls answer the first call's status. */
    public native int start();

    /**
     * Creates the server of a kind on a transport, its objects served by Java;
     * another kind creates nothing. Always 0.
     */
    public native int createServer(int kind, int transport);

    /** Accepts an Object Push client, attaching the event queue to it and its server. */
    public native int acceptPushClient(int queue, int cookie);

    /** Accepts a File Transfer client. */
    public native int acceptFileClient(int queue, int cookie);

    /** Accepts an IrMC synchronisation client. */
    public native int acceptSyncClient(int queue, int cookie);

    /** Ends an Object Push connection, waiting until the transport has closed. */
    public native int disconnectClient(int cookie);

    /** The friendly name of a connected Bluetooth client's device, or null. */
    public native String clientName(int cookie);

    /**
     * Opens an Object Push connection on the transport, to the device whose
     * address is given as twelve hexadecimal digits (ignored for IrDA), and waits
     * for it: the cookie, -1 when the connection failed, {@link #FAILED} without
     * an address.
     */
    public native int pushConnect(int queue, int transport, String address);

    /** Prints the servers and clients on the console. */
    public native void dumpState();
}
