package java.net;

import com.veltra.net.NetNames;

/**
 * An IPv4 address. Names are dotted quads, "localhost", the handset's own host name (its local
 * address) or, once qualified, the same with the handset's domain; the stack has no resolver
 * for other names.
 */
public class InetAddress implements java.io.Serializable {
    String hostName;
    int address; // the four bytes, most significant first
    int family;  // 1: IPv4

    InetAddress() {
        family = 1;
    }

    InetAddress(String hostName, int address) {
        this.hostName = hostName;
        this.address = address;
        this.family = 1;
    }

    static InetAddress anyLocal() {
        return new InetAddress("0.0.0.0", 0);
    }

    /** The address as the stack's number (for the natives' callers in the library). */
    int number() { return address; }

    public boolean isMulticastAddress() { return (address & 0xf0000000) == 0xe0000000; }
    public boolean isAnyLocalAddress() { return address == 0; }
    public boolean isLoopbackAddress() { return (address >>> 24) == 127; }
    public boolean isLinkLocalAddress() { return (address >>> 16) == 0xa9fe; }
    public boolean isSiteLocalAddress() {
        return (address >>> 24) == 10 || (address >>> 20) == 0xac1 || (address >>> 16) == 0xc0a8;
    }

    public String getHostName() {
        if (hostName == null) hostName = getHostAddress();
        return hostName;
    }

    public String getCanonicalHostName() { return getHostAddress(); }

    public byte[] getAddress() {
        return new byte[] {(byte) (address >>> 24), (byte) (address >>> 16), (byte) (address >>> 8),
                           (byte) address};
    }

    public String getHostAddress() { return dotted(address); }

    static String dotted(int a) {
        return ((a >>> 24) & 255) + "." + ((a >>> 16) & 255) + "." + ((a >>> 8) & 255) + "." + (a & 255);
    }

    public int hashCode() { return address; }

    public boolean equals(Object o) {
        return o instanceof InetAddress && ((InetAddress) o).address == address;
    }

    public String toString() {
        return (hostName != null ? hostName : "") + "/" + getHostAddress();
    }

    /** The dotted quad's number, or -1 in the high half when the text is none. */
    static long parseDotted(String s) {
        int n = s.length(), part = 0, parts = 0, digits = 0;
        long value = 0;
        for (int i = 0; i <= n; i++) {
            char c = i < n ? s.charAt(i) : '.';
            if (c >= '0' && c <= '9') {
                part = part * 10 + (c - '0');
                if (++digits > 3 || part > 255) return -1L << 32;
            } else if (c == '.' && digits > 0 && parts < 4) {
                value = (value << 8) | part;
                parts++;
                part = 0;
                digits = 0;
            } else {
                return -1L << 32;
            }
        }
        return parts == 4 ? value : -1L << 32;
    }

    public static InetAddress getByName(String host) throws UnknownHostException {
        if (host == null || host.length() == 0) return new InetAddress("localhost", 0x7f000001);
        long quad = parseDotted(host);
        if (quad >= 0) return new InetAddress(null, (int) quad);
        String lower = host.toLowerCase();
        if (lower.equals("localhost")) return new InetAddress(host, 0x7f000001);
        String own = NetNames.getHostName();
        String domain = NetNames.getDomainName();
        if (lower.equals(own.toLowerCase()) || lower.equals((own + "." + domain).toLowerCase()))
            return new InetAddress(host, ownAddress());
        throw new UnknownHostException(host);
    }

    public static InetAddress[] getAllByName(String host) throws UnknownHostException {
        return new InetAddress[] {getByName(host)};
    }

    public static InetAddress getByAddress(byte[] addr) throws UnknownHostException {
        return getByAddress(null, addr);
    }

    public static InetAddress getByAddress(String host, byte[] addr) throws UnknownHostException {
        if (addr == null || addr.length != 4) throw new UnknownHostException("addr is of illegal length");
        int a = ((addr[0] & 255) << 24) | ((addr[1] & 255) << 16) | ((addr[2] & 255) << 8) | (addr[3] & 255);
        return new InetAddress(host, a);
    }

    private static int ownAddress() {
        int a = NetNames.localAddress();
        return a != 0 ? a : 0x7f000001;
    }

    public static InetAddress getLocalHost() throws UnknownHostException {
        return new InetAddress(NetNames.getHostName(), ownAddress());
    }
}
