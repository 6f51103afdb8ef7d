package java.net;

/** An IPv4 address and a port; a name that does not resolve leaves it unresolved. */
public class InetSocketAddress extends SocketAddress {
    private final String hostname;
    private final InetAddress addr;
    private final int port;

    public InetSocketAddress(int port) { this(InetAddress.anyLocal(), port); }

    public InetSocketAddress(InetAddress addr, int port) {
        if (port < 0 || port > 0xFFFF) throw new IllegalArgumentException("port out of range:" + port);
        this.addr = addr == null ? InetAddress.anyLocal() : addr;
        this.hostname = null;
        this.port = port;
    }

    public InetSocketAddress(String hostname, int port) {
        if (port < 0 || port > 0xFFFF) throw new IllegalArgumentException("port out of range:" + port);
        if (hostname == null) throw new IllegalArgumentException("hostname can't be null");
        InetAddress a;
        try {
            a = InetAddress.getByName(hostname);
        } catch (UnknownHostException e) {
            a = null;
        }
        this.hostname = hostname;
        this.addr = a;
        this.port = port;
    }

    public final int getPort() { return port; }
    public final InetAddress getAddress() { return addr; }
    public final String getHostName() { return addr != null ? addr.getHostName() : hostname; }
    public final boolean isUnresolved() { return addr == null; }

    public String toString() {
        return (addr != null ? addr.toString() : hostname) + ":" + port;
    }

    public final boolean equals(Object o) {
        if (!(o instanceof InetSocketAddress)) return false;
        InetSocketAddress other = (InetSocketAddress) o;
        if (port != other.port) return false;
        if (addr != null) return addr.equals(other.addr);
        return other.addr == null && hostname.equals(other.hostname);
    }

    public final int hashCode() {
        return (addr != null ? addr.hashCode() : hostname.hashCode()) + port;
    }
}
