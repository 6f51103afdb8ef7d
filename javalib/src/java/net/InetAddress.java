package java.net;

import com.veltra.net.NetNames;
import com.veltra.net.Resolver;

/**
 * An Internet address: an IPv4 address (Inet4Address) or an IPv6 one (Inet6Address, which the
 * handset's stack does not carry but programs may parse and compare). Names are dotted quads, IPv6
 * literals, "localhost", the handset's own host name (its local address) or, once qualified, the
 * same with the handset's domain; any other name is asked of the interfaces' name servers
 * (com.veltra.net.Resolver).
 */
public class InetAddress implements java.io.Serializable {
    String hostName;
    int address; // the four bytes, most significant first
    int family;  // 1: IPv4, 2: IPv6

    InetAddress() {
        family = 1;
    }

    InetAddress(String hostName, int address) {
        this.hostName = hostName;
        this.address = address;
        this.family = 1;
    }

    static InetAddress anyLocal() {
        return new Inet4Address("0.0.0.0", 0);
    }

    /** SocketException for an address the IPv4 stack cannot carry. */
    static void checkCarried(InetAddress a) throws SocketException {
        if (a != null && a.family != 1) throw new SocketException("Protocol family unavailable");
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
    public boolean isMCGlobal() {
        int first = address >>> 24;
        return first >= 224 && first <= 238 && (address >>> 8) != 0xe00000;
    }
    public boolean isMCNodeLocal() { return false; }
    public boolean isMCLinkLocal() { return (address >>> 8) == 0xe00000; }
    public boolean isMCSiteLocal() { return (address >>> 16) == 0xefff; }
    public boolean isMCOrgLocal() {
        int second = (address >>> 16) & 255;
        return (address >>> 24) == 239 && second >= 192 && second <= 195;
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

    public int hashCode() { return 0; }

    public boolean equals(Object o) {
        return false;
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
        return getAllByName(host)[0];
    }

    public static InetAddress[] getAllByName(String host) throws UnknownHostException {
        if (host == null || host.length() == 0)
            return new InetAddress[] {new Inet4Address("localhost", 0x7f000001)};
        long quad = parseDotted(host);
        if (quad >= 0) return new InetAddress[] {new Inet4Address(null, (int) quad)};
        String literal = host;
        if (literal.charAt(0) == '[') {
            if (literal.length() < 3 || literal.charAt(literal.length() - 1) != ']')
                throw new UnknownHostException(host + ": invalid IPv6 address");
            literal = literal.substring(1, literal.length() - 1);
        }
        if (literal.indexOf(':') >= 0) {
            byte[] bytes = Inet6Address.parse(literal);
            if (bytes == null) throw new UnknownHostException(host + ": invalid IPv6 address");
            return new InetAddress[] {getByAddress(null, bytes)};
        }
        if (literal != host) throw new UnknownHostException(host + ": invalid IPv6 address");
        boolean numeric = true;
        for (int i = 0; i < host.length() && numeric; i++) {
            char c = host.charAt(i);
            numeric = c == '.' || (c >= '0' && c <= '9');
        }
        if (numeric) throw new UnknownHostException(host); // no name server knows a number
        String lower = host.toLowerCase();
        if (lower.equals("localhost")) return new InetAddress[] {new Inet4Address(host, 0x7f000001)};
        String own = NetNames.getHostName();
        String domain = NetNames.getDomainName();
        if (lower.equals(own.toLowerCase()) || lower.equals((own + "." + domain).toLowerCase()))
            return new InetAddress[] {new Inet4Address(host, ownAddress())};
        int[] found = Resolver.system().lookup(host);
        InetAddress[] all = new InetAddress[found.length];
        for (int i = 0; i < found.length; i++)
            all[i] = new Inet4Address(host, found[i]);
        return all;
    }

    public static InetAddress getByAddress(byte[] addr) throws UnknownHostException {
        return getByAddress(null, addr);
    }

    public static InetAddress getByAddress(String host, byte[] addr) throws UnknownHostException {
        if (host != null && host.length() > 0 && host.charAt(0) == '[' && host.charAt(host.length() - 1) == ']')
            host = host.substring(1, host.length() - 1);
        if (addr != null && addr.length == 16) {
            boolean mapped = addr[10] == (byte) 0xff && addr[11] == (byte) 0xff;
            for (int i = 0; i < 10; i++) mapped &= addr[i] == 0;
            if (!mapped) return new Inet6Address(host, addr);
            byte[] four = new byte[4];
            System.arraycopy(addr, 12, four, 0, 4);
            addr = four;
        }
        if (addr == null || addr.length != 4) throw new UnknownHostException("addr is of illegal length");
        int a = ((addr[0] & 255) << 24) | ((addr[1] & 255) << 16) | ((addr[2] & 255) << 8) | (addr[3] & 255);
        return new Inet4Address(host, a);
    }

    private static int ownAddress() {
        int a = NetNames.localAddress();
        return a != 0 ? a : 0x7f000001;
    }

    public static InetAddress getLocalHost() throws UnknownHostException {
        return new Inet4Address(NetNames.getHostName(), ownAddress());
    }
}
