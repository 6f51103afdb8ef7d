package com.veltra.net;

import java.io.IOException;
import java.net.DatagramPacket;
import java.net.DatagramSocketImpl;
import java.net.InetAddress;
import java.net.SocketException;
import java.net.SocketOptions;

/**
 * A datagram socket implementation over the stack's UDP. The natives read its fields by place:
 * after DatagramSocketImpl's two come the stack's socket, the receive time-out, two spare words
 * and the largest datagram received and sent.
 */
public class UDPDatagramImpl extends DatagramSocketImpl {
    private int nativeSocket;
    private int timeout;
    private int spare1, spare2;
    private int receiveSize = 65535;
    private int sendSize = 65535;

    public UDPDatagramImpl() {}

    protected native void create() throws SocketException;
    protected native void bind(int port, InetAddress address) throws SocketException;
    protected native void send(DatagramPacket p) throws IOException;
    protected native int peek(InetAddress from) throws IOException;
    protected native int peekData(DatagramPacket p) throws IOException;
    protected native void receive(DatagramPacket p) throws IOException;
    private native void setTTL(int ttl);
    private native int getTTL();
    private native boolean getLoopback();
    private native void setLoopback(boolean on);
    protected native void join(InetAddress group) throws IOException;
    protected native void leave(InetAddress group) throws IOException;
    protected native void close();
    private native InetAddress getInterface() throws SocketException;
    private native void setInterface(InetAddress address) throws SocketException;

    protected void setTimeToLive(int ttl) throws IOException { setTTL(ttl); }
    protected int getTimeToLive() throws IOException { return getTTL(); }

    public void setOption(int id, Object value) throws SocketException {
        switch (id) {
        case SocketOptions.SO_TIMEOUT:
            timeout = ((Integer) value).intValue();
            return;
        case SocketOptions.SO_RCVBUF:
            receiveSize = ((Integer) value).intValue();
            return;
        case SocketOptions.SO_SNDBUF:
            sendSize = ((Integer) value).intValue();
            return;
        case SocketOptions.IP_MULTICAST_LOOP:
            setLoopback(((Boolean) value).booleanValue());
            return;
        case SocketOptions.IP_MULTICAST_IF:
            setInterface((InetAddress) value);
            return;
        default:
            return;
        }
    }

    public Object getOption(int id) throws SocketException {
        switch (id) {
        case SocketOptions.SO_TIMEOUT:
            return new Integer(timeout);
        case SocketOptions.SO_RCVBUF:
            return new Integer(receiveSize);
        case SocketOptions.SO_SNDBUF:
            return new Integer(sendSize);
        case SocketOptions.IP_MULTICAST_LOOP:
            return Boolean.valueOf(getLoopback());
        case SocketOptions.IP_MULTICAST_IF:
        case SocketOptions.SO_BINDADDR:
            return getInterface();
        default:
            return null;
        }
    }
}
