package java.net;

import com.veltra.net.TCPSocketImpl;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/** A TCP connection of the handset's stack. */
public class Socket {
    private static SocketImplFactory factory;
    SocketImpl impl;
    private boolean created, bound, connected, closed, shutIn, shutOut;
    private final Object closeLock = new Object();

    public Socket() {
        impl = factory != null ? factory.createSocketImpl() : new TCPSocketImpl();
        impl.socket = this;
    }

    protected Socket(SocketImpl impl) throws SocketException {
        this.impl = impl;
        if (impl != null) impl.socket = this;
    }

    public Socket(String host, int port) throws UnknownHostException, IOException {
        this(InetAddress.getByName(host), port);
    }

    public Socket(InetAddress address, int port) throws IOException {
        this();
        if (address == null) throw new NullPointerException();
        connectOrClose(new InetSocketAddress(address, port));
    }

    public Socket(String host, int port, InetAddress localAddr, int localPort) throws IOException {
        this(InetAddress.getByName(host), port, localAddr, localPort);
    }

    public Socket(InetAddress address, int port, InetAddress localAddr, int localPort)
        throws IOException {
        this();
        try {
            bind(new InetSocketAddress(localAddr, localPort));
            connect(new InetSocketAddress(address, port));
        } catch (IOException e) {
            close();
            throw e;
        }
    }

    /** @deprecated */
    public Socket(String host, int port, boolean stream) throws IOException {
        this(InetAddress.getByName(host), port, stream);
    }

    /** @deprecated */
    public Socket(InetAddress host, int port, boolean stream) throws IOException {
        impl = stream ? (SocketImpl) new TCPSocketImpl() : new com.veltra.net.UDPStreamImpl();
        impl.socket = this;
        impl.create(stream);
        created = true;
        connectOrClose(new InetSocketAddress(host, port));
    }

    private void connectOrClose(SocketAddress to) throws IOException {
        try {
            connect(to);
        } catch (IOException e) {
            close();
            throw e;
        }
    }

    private void ensureCreated() throws IOException {
        if (!created) {
            impl.create(true);
            created = true;
        }
    }

    public void connect(SocketAddress endpoint) throws IOException {
        connect(endpoint, 0);
    }

    public void connect(SocketAddress endpoint, int timeout) throws IOException {
        if (endpoint == null) throw new IllegalArgumentException("connect: The address can't be null");
        if (timeout < 0) throw new IllegalArgumentException("connect: timeout can't be negative");
        if (isClosed()) throw new SocketException("Socket is closed");
        if (connected) throw new SocketException("already connected");
        if (!(endpoint instanceof InetSocketAddress)) throw new IllegalArgumentException("Unsupported address type");
        InetSocketAddress a = (InetSocketAddress) endpoint;
        if (a.isUnresolved()) throw new UnknownHostException(a.getHostName());
        ensureCreated();
        InetAddress.checkCarried(a.getAddress());
        impl.connect(a, timeout);
        connected = true;
        bound = true;
    }

    public void bind(SocketAddress bindpoint) throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        if (bound) throw new SocketException("Already bound");
        if (bindpoint != null && !(bindpoint instanceof InetSocketAddress))
            throw new IllegalArgumentException("Unsupported address type");
        InetSocketAddress a = (InetSocketAddress) bindpoint;
        if (a != null && a.isUnresolved()) throw new SocketException("Unresolved address");
        ensureCreated();
        if (a != null) InetAddress.checkCarried(a.getAddress());
        impl.bind(a == null ? InetAddress.anyLocal() : a.getAddress(), a == null ? 0 : a.getPort());
        bound = true;
    }

    void postAccept() {
        created = connected = bound = true;
    }

    public InetAddress getInetAddress() { return connected ? impl.getInetAddress() : null; }

    public InetAddress getLocalAddress() {
        if (!bound || isClosed()) return InetAddress.anyLocal();
        try {
            Object a = impl.getOption(SocketOptions.SO_BINDADDR);
            return a instanceof InetAddress ? (InetAddress) a : InetAddress.anyLocal();
        } catch (SocketException e) {
            return InetAddress.anyLocal();
        }
    }

    public int getPort() { return connected ? impl.getPort() : 0; }
    public int getLocalPort() { return bound ? impl.getLocalPort() : -1; }

    public SocketAddress getRemoteSocketAddress() {
        return connected ? new InetSocketAddress(getInetAddress(), getPort()) : null;
    }

    public SocketAddress getLocalSocketAddress() {
        return bound ? new InetSocketAddress(getLocalAddress(), getLocalPort()) : null;
    }

    public InputStream getInputStream() throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        if (!connected) throw new SocketException("Socket is not connected");
        if (shutIn) throw new SocketException("Socket input is shutdown");
        return impl.getInputStream();
    }

    public OutputStream getOutputStream() throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        if (!connected) throw new SocketException("Socket is not connected");
        if (shutOut) throw new SocketException("Socket output is shutdown");
        return impl.getOutputStream();
    }

    private void checkOpen() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
    }

    public void setTcpNoDelay(boolean on) throws SocketException {
        checkOpen();
        impl.setOption(SocketOptions.TCP_NODELAY, Boolean.valueOf(on));
    }

    public boolean getTcpNoDelay() throws SocketException {
        checkOpen();
        return ((Boolean) impl.getOption(SocketOptions.TCP_NODELAY)).booleanValue();
    }

    public void setSoLinger(boolean on, int linger) throws SocketException {
        checkOpen();
        if (on && linger < 0) throw new IllegalArgumentException("invalid value for SO_LINGER");
    }

    public int getSoLinger() throws SocketException {
        checkOpen();
        return -1;
    }

    // Settings the stack has no switch for: kept so that each getter answers what was set.
    // Buffers are the stack's 32767-byte window; keep-alive, urgent data in line, type of
    // service and address reuse are the stack's fixed behaviour.
    private boolean oobInline, keepAlive, reuseAddress;
    private int sendBufferSize = 32767, receiveBufferSize = 32767, trafficClass;

    public void setOOBInline(boolean on) throws SocketException {
        checkOpen();
        oobInline = on;
    }

    public boolean getOOBInline() throws SocketException {
        checkOpen();
        return oobInline;
    }

    public synchronized void setSendBufferSize(int size) throws SocketException {
        if (size <= 0) throw new IllegalArgumentException("negative send size");
        checkOpen();
        sendBufferSize = size;
    }

    public synchronized int getSendBufferSize() throws SocketException {
        checkOpen();
        return sendBufferSize;
    }

    public synchronized void setReceiveBufferSize(int size) throws SocketException {
        if (size <= 0) throw new IllegalArgumentException("invalid receive size");
        checkOpen();
        receiveBufferSize = size;
    }

    public synchronized int getReceiveBufferSize() throws SocketException {
        checkOpen();
        return receiveBufferSize;
    }

    public void setKeepAlive(boolean on) throws SocketException {
        checkOpen();
        keepAlive = on;
    }

    public boolean getKeepAlive() throws SocketException {
        checkOpen();
        return keepAlive;
    }

    public void setTrafficClass(int tc) throws SocketException {
        if (tc < 0 || tc > 255) throw new IllegalArgumentException("tc is not in range 0 -- 255");
        checkOpen();
        trafficClass = tc;
    }

    public int getTrafficClass() throws SocketException {
        checkOpen();
        return trafficClass;
    }

    public void setReuseAddress(boolean on) throws SocketException {
        checkOpen();
        reuseAddress = on;
    }

    public boolean getReuseAddress() throws SocketException {
        checkOpen();
        return reuseAddress;
    }

    public synchronized void setSoTimeout(int timeout) throws SocketException {
        checkOpen();
        if (timeout < 0) throw new IllegalArgumentException("timeout can't be negative");
        impl.setOption(SocketOptions.SO_TIMEOUT, new Integer(timeout));
    }

    public synchronized int getSoTimeout() throws SocketException {
        checkOpen();
        Object o = impl.getOption(SocketOptions.SO_TIMEOUT);
        return o instanceof Integer ? ((Integer) o).intValue() : 0;
    }

    public void sendUrgentData(int data) throws IOException {
        impl.sendUrgentData(data);
    }

    public synchronized void close() throws IOException {
        synchronized (closeLock) {
            if (closed) return;
            if (created) impl.close();
            closed = true;
        }
    }

    public void shutdownInput() throws IOException {
        checkOpen();
        if (!connected) throw new SocketException("Socket is not connected");
        if (shutIn) throw new SocketException("Socket input is already shutdown");
        impl.shutdownInput();
        shutIn = true;
    }

    public void shutdownOutput() throws IOException {
        checkOpen();
        if (!connected) throw new SocketException("Socket is not connected");
        if (shutOut) throw new SocketException("Socket output is already shutdown");
        impl.shutdownOutput();
        shutOut = true;
    }

    public String toString() {
        if (connected)
            return "Socket[addr=" + getInetAddress() + ",port=" + getPort() + ",localport=" + getLocalPort() + "]";
        return "Socket[unconnected]";
    }

    public boolean isConnected() { return connected; }
    public boolean isBound() { return bound; }
    public boolean isClosed() {
        synchronized (closeLock) { return closed; }
    }
    public boolean isInputShutdown() { return shutIn; }
    public boolean isOutputShutdown() { return shutOut; }

    public static synchronized void setSocketImplFactory(SocketImplFactory fac) throws IOException {
        if (factory != null) throw new SocketException("factory already defined");
        factory = fac;
    }
}
