package java.net;

/** An IPv4 address (the queries are InetAddress's, which holds the four bytes). */
public final class Inet4Address extends InetAddress {
    Inet4Address() {}

    Inet4Address(String hostName, int address) {
        super(hostName, address);
    }

    public int hashCode() { return address; }

    public boolean equals(Object o) {
        return o instanceof Inet4Address && ((Inet4Address) o).address == address;
    }
}
