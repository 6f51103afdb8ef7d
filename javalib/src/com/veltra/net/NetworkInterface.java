package com.veltra.net;

/**
 * An interface of the IP stack: its name, description, address and netmask (as refresh last
 * read them), DNS servers, traffic counters, up and down; PPP and SLIP links made over the
 * serial ports of com.veltra.comm, and the PPP link's state. The natives read the fields by
 * place: slot 6 is the stack's record, slot 14 the started flag (up, open and set addresses run
 * once until down).
 */
public class NetworkInterface {
    public String name;
    public String description;
    public int address;
    public int netmask;
    private int spare4, spare5;
    private int record;
    private int spare7, spare8, spare9, spare10, spare11, spare12, spare13;
    private int started;

    /** PPP phases and option-machine states as pppPhase, lcpState and ipcpState answer them. */
    public static final int PHASE_DEAD = 0, PHASE_LINK = 1, PHASE_AUTH = 2, PHASE_NETWORK = 3,
                            PHASE_TERMINATE = 4;
    public static final int STATE_CLOSED = 0, STATE_OPENED = 5;

    /** The interface whose stack record is the number (from an attach or an OS event). */
    public NetworkInterface(int record) {
        this.record = record;
        refresh();
    }

    public int record() { return record; }

    /** The records of the stack's live interfaces, in table order. */
    public static native int[] records();

    public native void refresh();
    public native int[] getDnsServers();
    public native void setDnsServers(int[] servers);
    public native int up();
    public native int down();
    public native int control(int code, int value);
    public native int packetsReceived();
    public native int bytesReceived();
    public native int packetsSent();
    public native int bytesSent();
    public native int setAddresses(int address, int netmask, int gateway);

    /** A PPP interface over the serial port object; its record. */
    public static native int attachPPP(Object port);
    public static native void detachPPP(int record);
    /** A PPP interface named name of the kind, whose port is set later. */
    public static native int attachPPPLate(String name, int kind);
    public native void setPort(Object port);
    /** Starts the link with the credentials (copied for the call); 0 when already started. */
    public native int openPPP(int a, int b, int mru, int openWord, String user, String secret);
    /** A SLIP interface over the serial port object; its record. */
    public static native int attachSLIP(Object port);

    // The PPP link; each answers -1 until the link was opened.
    public native int pppLocalAddress();
    public native int pppPeerAddress();
    public native int lcpState();
    public native int ipcpState();
    public native int linkMtu();
    public native int openMru();
    public native int pppPhase();
}
