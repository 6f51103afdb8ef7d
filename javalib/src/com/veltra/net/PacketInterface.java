package com.veltra.net;

/**
 * An IP interface of the handset's stack on a channel of the modem's packet multiplexer. The
 * usual order: {@link #startMultiplexer} once, {@link #attach}, {@link #bind}, {@link #open},
 * {@link #up} with the addresses negotiated elsewhere; later {@link #down} and {@link #detach}.
 * Failures come back as false (or 0), never as exceptions.
 */
public final class PacketInterface {
    private boolean active;
    private int netif;

    /** Starts the multiplexer. */
    public static boolean startMultiplexer() {
        return pktNative_start();
    }

    /** True: the handset has the packet multiplexer. */
    public static boolean isPresent() {
        return pktNative_isPresent();
    }

    /** Makes the stack's interface with this name; false when that failed. */
    public boolean attach(String name) {
        netif = pktNative_attach(name);
        return netif != 0;
    }

    /** Gives the interface the multiplexer channel. */
    public boolean bind(int channel) {
        return pktNative_bind(channel);
    }

    /** Connects the channel; true once the modem answered. */
    public boolean open(int channel) {
        return pktNative_openChannel(channel);
    }

    /** Brings the interface up with its address and DNS servers (IPv4 in host order). */
    public boolean up(int channel, int address, int dns1, int dns2) {
        return pktNative_ifUp(channel, address, dns1, dns2);
    }

    public boolean down(int channel) {
        return pktNative_ifDown(channel);
    }

    public boolean detach(int channel) {
        boolean done = pktNative_detach(channel);
        netif = 0;
        return done;
    }

    /** True between up and down. */
    public boolean isActive() {
        return active;
    }

    /** The stack's interface record, 0 before attach. */
    public int handle() {
        return netif;
    }

    private static native boolean pktNative_start();
    private static native boolean pktNative_isPresent();
    private native boolean pktNative_openChannel(int channel);
    private native boolean pktNative_ifUp(int channel, int address, int dns1, int dns2);
    private native boolean pktNative_ifDown(int channel);
    private native int pktNative_attach(String name);
    private native boolean pktNative_bind(int channel);
    private native boolean pktNative_detach(int channel);
}
