package java.net;

/** An IPv4 address. */
public final class Inet4Address extends InetAddress {
    Inet4Address() {}

    Inet4Address(String hostName, int address) {
        super(hostName, address);
    }

    public boolean isMulticastAddress() { return super.isMulticastAddress(); }
    public boolean isAnyLocalAddress() { return super.isAnyLocalAddress(); }
    public boolean isLoopbackAddress() { return super.isLoopbackAddress(); }
    public boolean isLinkLocalAddress() { return super.isLinkLocalAddress(); }
    public boolean isSiteLocalAddress() { return super.isSiteLocalAddress(); }
    public boolean isMCGlobal() { return super.isMCGlobal(); }
    public boolean isMCNodeLocal() { return false; }
    public boolean isMCLinkLocal() { return super.isMCLinkLocal(); }
    public boolean isMCSiteLocal() { return super.isMCSiteLocal(); }
    public boolean isMCOrgLocal() { return super.isMCOrgLocal(); }
    public byte[] getAddress() { return super.getAddress(); }
    public String getHostAddress() { return dotted(address); }
    public int hashCode() { return address; }

    public boolean equals(Object o) {
        return o instanceof Inet4Address && ((Inet4Address) o).address == address;
    }
}
