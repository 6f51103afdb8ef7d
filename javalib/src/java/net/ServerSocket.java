package java.net;

import com.veltra.net.TCPSocketImpl;
import java.io.IOException;

/** A TCP listener of the handset's stack. */
public class ServerSocket {
    private static SocketImplFactory factory;
    private final SocketImpl impl;
    private boolean created, bound, closed;
    private final Object closeLock = new Object();

    public ServerSocket() throws IOException {
        impl = factory != null ? factory.createSocketImpl() : new TCPSocketImpl();
        impl.serverSocket = this;
    }

    public ServerSocket(int port) throws IOException {
        this(port, 50, null);
    }

    public ServerSocket(int port, int backlog) throws IOException {
        this(port, backlog, null);
    }

    public ServerSocket(int port, int backlog, InetAddress bindAddr) throws IOException {
        this();
        if (port < 0 || port > 0xFFFF) throw new IllegalArgumentException("Port value out of range: " + port);
        try {
            bind(new InetSocketAddress(bindAddr, port), backlog);
        } catch (IOException e) {
            close();
            throw e;
        }
    }

    public void bind(SocketAddress endpoint) throws IOException {
        bind(endpoint, 50);
    }

    public void bind(SocketAddress endpoint, int backlog) throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        if (bound) throw new SocketException("Already bound");
        if (endpoint == null) endpoint = new InetSocketAddress(0);
        if (!(endpoint instanceof InetSocketAddress)) throw new IllegalArgumentException("Unsupported address type");
        InetSocketAddress a = (InetSocketAddress) endpoint;
        if (a.isUnresolved()) throw new SocketException("Unresolved address");
        if (backlog < 1) backlog = 50;
        if (!created) {
            impl.create(true);
            created = true;
        }
        InetAddress.checkCarried(a.getAddress());
        impl.bind(a.getAddress(), a.getPort());
        impl.listen(backlog);
        bound = true;
    }

    public InetAddress getInetAddress() { return bound ? impl.getInetAddress() : null; }
    public int getLocalPort() { return bound ? impl.getLocalPort() : -1; }

    public SocketAddress getLocalSocketAddress() {
        return bound ? new InetSocketAddress(getInetAddress(), getLocalPort()) : null;
    }

    public Socket accept() throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        if (!bound) throw new SocketException("Socket is not bound yet");
        Socket s = new Socket((SocketImpl) null);
        implAccept(s);
        return s;
    }

    protected final void implAccept(Socket s) throws IOException {
        if (s.impl == null) {
            s.impl = factory != null ? factory.createSocketImpl() : new TCPSocketImpl();
            s.impl.socket = s;
        }
        s.impl.address = new Inet4Address();
        s.impl.fd = new java.io.FileDescriptor();
        impl.accept(s.impl);
        s.postAccept();
    }

    public void close() throws IOException {
        synchronized (closeLock) {
            if (closed) return;
            if (created) impl.close();
            closed = true;
        }
    }

    public boolean isBound() { return bound; }
    public boolean isClosed() {
        synchronized (closeLock) { return closed; }
    }

    public synchronized void setSoTimeout(int timeout) throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        if (timeout < 0) throw new IllegalArgumentException("timeout can't be negative");
        impl.setOption(SocketOptions.SO_TIMEOUT, new Integer(timeout));
    }

    public synchronized int getSoTimeout() throws IOException {
        if (isClosed()) throw new SocketException("Socket is closed");
        Object o = impl.getOption(SocketOptions.SO_TIMEOUT);
        return o instanceof Integer ? ((Integer) o).intValue() : 0;
    }

    // Kept for the getters: the stack's listening sockets have no such switches.
    private boolean reuseAddress = true;
    private int receiveBufferSize = 32767;

    public void setReuseAddress(boolean on) throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        reuseAddress = on;
    }

    public boolean getReuseAddress() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return reuseAddress;
    }

    public synchronized void setReceiveBufferSize(int size) throws SocketException {
        if (size <= 0) throw new IllegalArgumentException("negative receive size");
        if (isClosed()) throw new SocketException("Socket is closed");
        receiveBufferSize = size;
    }

    public synchronized int getReceiveBufferSize() throws SocketException {
        if (isClosed()) throw new SocketException("Socket is closed");
        return receiveBufferSize;
    }

    public String toString() {
        if (!bound) return "ServerSocket[unbound]";
        return "ServerSocket[addr=" + impl.getInetAddress() + ",port=" + impl.getPort() + ",localport="
            + impl.getLocalPort() + "]";
    }

    public static synchronized void setSocketFactory(SocketImplFactory fac) throws IOException {
        if (factory != null) throw new SocketException("factory already defined");
        factory = fac;
    }
}
