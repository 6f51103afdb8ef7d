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
        InetAddress.checkCarried(mcastaddr);
        impl.join(mcastaddr);
    }

    public void leaveGroup(InetAddress mcastaddr) throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.leave(mcastaddr);
    }

    /** @deprecated */
    public void setTTL(byte ttl) throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.setTimeToLive(ttl & 255);
    }

    /** @deprecated */
    public byte getTTL() throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return (byte) impl.getTimeToLive();
    }

    private static InetAddress group(SocketAddress mcastaddr) throws SocketException {
        if (!(mcastaddr instanceof InetSocketAddress)) throw new IllegalArgumentException("Unsupported address type");
        InetAddress a = ((InetSocketAddress) mcastaddr).getAddress();
        if (a == null || !a.isMulticastAddress()) throw new SocketException("Not a multicast address");
        return a;
    }

    /** Joins on the interface given (its address), or on the default one when it is null. */
    public void joinGroup(SocketAddress mcastaddr, NetworkInterface netIf) throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        InetAddress g = group(mcastaddr);
        InetAddress.checkCarried(g);
        if (netIf != null) setNetworkInterface(netIf);
        impl.join(g);
    }

    public void leaveGroup(SocketAddress mcastaddr, NetworkInterface netIf) throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.leave(group(mcastaddr));
    }

    public void setNetworkInterface(NetworkInterface netIf) throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        java.util.Enumeration e = netIf.getInetAddresses();
        if (!e.hasMoreElements()) throw new SocketException("An address is required on the interface");
        setInterface((InetAddress) e.nextElement());
    }

    /** The interface whose address is the outgoing multicast interface, else a nameless one. */
    public NetworkInterface getNetworkInterface() throws SocketException {
        InetAddress a = getInterface();
        NetworkInterface n = a == null ? null : NetworkInterface.getByInetAddress(a);
        return n != null ? n : NetworkInterface.unnamed(a != null ? a : InetAddress.anyLocal());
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
