package java.net;

import java.io.IOException;

/** A UDP socket that joins IPv4 multicast groups (IGMP of the handset's stack). */
public class MulticastSocket extends DatagramSocket {
    public MulticastSocket() throws IOException {
        this(new InetSocketAddress(0));
    }

    public MulticastSocket(int port) throws IOException {
        this(new InetSocketAddress(port));
    }

    public MulticastSocket(SocketAddress bindaddr) throws IOException {
        super((SocketAddress) null);
        if (bindaddr != null) bind(bindaddr);
    }

    public void setTimeToLive(int ttl) throws IOException {
        if (ttl < 0 || ttl > 255) throw new IllegalArgumentException("ttl out of range");
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.setTimeToLive(ttl);
    }

    public int getTimeToLive() throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return impl.getTimeToLive();
    }

    public void joinGroup(InetAddress mcastaddr) throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.join(mcastaddr);
    }

    public void leaveGroup(InetAddress mcastaddr) throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.leave(mcastaddr);
    }

    public void setInterface(InetAddress inf) throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.setOption(SocketOptions.IP_MULTICAST_IF, inf);
    }

    public InetAddress getInterface() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return (InetAddress) impl.getOption(SocketOptions.IP_MULTICAST_IF);
    }

    public void setLoopbackMode(boolean disable) throws SocketException {
        impl.setOption(SocketOptions.IP_MULTICAST_LOOP, Boolean.valueOf(disable));
    }

    public boolean getLoopbackMode() throws SocketException {
        return ((Boolean) impl.getOption(SocketOptions.IP_MULTICAST_LOOP)).booleanValue();
    }

    public void send(DatagramPacket p, byte ttl) throws IOException {
        int old = getTimeToLive();
        setTimeToLive(ttl & 255);
        try {
            send(p);
        } finally {
            setTimeToLive(old);
        }
    }
}
