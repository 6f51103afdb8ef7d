package java.net;

import com.veltra.net.UDPDatagramImpl;
import java.io.IOException;

/** A UDP socket of the handset's stack. */
public class DatagramSocket {
    DatagramSocketImpl impl;
    private boolean bound, closed;
    private InetAddress connectedAddress;
    private int connectedPort = -1;
    private final Object closeLock = new Object();
    private boolean reuseAddress, broadcast = true;
    private int trafficClass;
    private static DatagramSocketImplFactory factory;

    public DatagramSocket() throws SocketException {
        this(new InetSocketAddress(0));
    }

    protected DatagramSocket(DatagramSocketImpl impl) {
        if (impl == null) throw new NullPointerException();
        this.impl = impl;
    }

    public DatagramSocket(SocketAddress bindaddr) throws SocketException {
        impl = factory != null ? factory.createDatagramSocketImpl() : new UDPDatagramImpl();
        impl.create();
        if (bindaddr != null) bind(bindaddr);
    }

    public DatagramSocket(int port) throws SocketException {
        this(port, null);
    }

    public DatagramSocket(int port, InetAddress laddr) throws SocketException {
        this(new InetSocketAddress(laddr, port));
    }

    public synchronized void bind(SocketAddress addr) throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        if (bound) throw new SocketException("already bound");
        if (addr == null) addr = new InetSocketAddress(0);
        if (!(addr instanceof InetSocketAddress)) throw new IllegalArgumentException("Unsupported address type!");
        InetSocketAddress a = (InetSocketAddress) addr;
        if (a.isUnresolved()) throw new SocketException("Unresolved address");
        InetAddress.checkCarried(a.getAddress());
        impl.bind(a.getPort(), a.getAddress());
        bound = true;
    }

    public void connect(InetAddress address, int port) {
        if (port < 0 || port > 0xFFFF) throw new IllegalArgumentException("connect: " + port);
        if (address == null) throw new IllegalArgumentException("connect: null address");
        connectedAddress = address;
        connectedPort = port;
    }

    public void connect(SocketAddress addr) throws SocketException {
        if (!(addr instanceof InetSocketAddress)) throw new IllegalArgumentException("Unsupported address type");
        InetSocketAddress a = (InetSocketAddress) addr;
        if (a.isUnresolved()) throw new SocketException("Unresolved address");
        connect(a.getAddress(), a.getPort());
    }

    public void disconnect() {
        connectedAddress = null;
        connectedPort = -1;
    }

    public boolean isBound() { return bound; }
    public boolean isConnected() { return connectedAddress != null; }
    public InetAddress getInetAddress() { return connectedAddress; }
    public int getPort() { return connectedPort; }

    public SocketAddress getRemoteSocketAddress() {
        return isConnected() ? new InetSocketAddress(connectedAddress, connectedPort) : null;
    }

    public SocketAddress getLocalSocketAddress() {
        return bound ? new InetSocketAddress(getLocalAddress(), getLocalPort()) : null;
    }

    public void send(DatagramPacket p) throws IOException {
        synchronized (p) {
            if (isClosed()) throw new SocketException("Socket closed");
            if (isConnected()) {
                if (p.getAddress() == null) {
                    p.setAddress(connectedAddress);
                    p.setPort(connectedPort);
                } else if (!p.getAddress().equals(connectedAddress) || p.getPort() != connectedPort) {
                    throw new IllegalArgumentException("connected address and packet address differ");
                }
            }
            if (p.getAddress() == null) throw new NullPointerException("null address");
            if (!bound) bind(new InetSocketAddress(0));
            InetAddress.checkCarried(p.getAddress());
            impl.send(p);
        }
    }

    public synchronized void receive(DatagramPacket p) throws IOException {
        synchronized (p) {
            if (isClosed()) throw new SocketException("Socket is closed");
            if (!bound) bind(new InetSocketAddress(0));
            int length = p.bufLength;
            for (;;) {
                impl.receive(p);
                if (!isConnected() || (connectedAddress.equals(p.getAddress()) && connectedPort == p.getPort()))
                    break;
                p.length = length; // not from the peer: wait for the next one
            }
            p.bufLength = length;
        }
    }

    public InetAddress getLocalAddress() {
        if (isClosed()) return null;
        try {
            Object a = impl.getOption(SocketOptions.SO_BINDADDR);
            return a instanceof InetAddress ? (InetAddress) a : InetAddress.anyLocal();
        } catch (SocketException e) {
            return InetAddress.anyLocal();
        }
    }

    public int getLocalPort() {
        if (isClosed()) return -1;
        return impl.getLocalPort();
    }

    public synchronized void setSoTimeout(int timeout) throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        if (timeout < 0) throw new IllegalArgumentException("timeout < 0");
        impl.setOption(SocketOptions.SO_TIMEOUT, new Integer(timeout));
    }

    public synchronized int getSoTimeout() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        Object o = impl.getOption(SocketOptions.SO_TIMEOUT);
        return o instanceof Integer ? ((Integer) o).intValue() : 0;
    }

    public synchronized void setSendBufferSize(int size) throws SocketException {
        if (size <= 0) throw new IllegalArgumentException("negative send size");
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.setOption(SocketOptions.SO_SNDBUF, new Integer(size));
    }

    public synchronized int getSendBufferSize() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return ((Integer) impl.getOption(SocketOptions.SO_SNDBUF)).intValue();
    }

    public synchronized void setReceiveBufferSize(int size) throws SocketException {
        if (size <= 0) throw new IllegalArgumentException("invalid receive size");
        if (isClosed()) throw new SocketException("Socket is closed");
        impl.setOption(SocketOptions.SO_RCVBUF, new Integer(size));
    }

    public synchronized int getReceiveBufferSize() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return ((Integer) impl.getOption(SocketOptions.SO_RCVBUF)).intValue();
    }

    /** Kept for getReuseAddress: the stack lets a port be bound once at a time either way. */
    public synchronized void setReuseAddress(boolean on) throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        reuseAddress = on;
    }

    public synchronized boolean getReuseAddress() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return reuseAddress;
    }

    /** Kept for getBroadcast: the stack sends to broadcast addresses either way. */
    public synchronized void setBroadcast(boolean on) throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        broadcast = on;
    }

    public synchronized boolean getBroadcast() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return broadcast;
    }

    /** Kept for getTrafficClass: the stack's datagrams go with type of service 0. */
    public synchronized void setTrafficClass(int tc) throws SocketException {
        if (tc < 0 || tc > 255) throw new IllegalArgumentException("tc is not in range 0 -- 255");
        if (isClosed()) throw new SocketException("Socket is closed");
        trafficClass = tc;
    }

    public synchronized int getTrafficClass() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return trafficClass;
    }

    public static synchronized void setDatagramSocketImplFactory(DatagramSocketImplFactory fac) throws IOException {
        if (factory != null) throw new SocketException("factory already defined");
        factory = fac;
    }

    public void close() {
        synchronized (closeLock) {
            if (closed) return;
            impl.close();
            closed = true;
        }
    }

    public boolean isClosed() {
        synchronized (closeLock) { return closed; }
    }
}
