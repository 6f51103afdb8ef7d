package java.net;

/**
 * An IPv6 address of 16 bytes. The handset's stack carries IPv4 only: a socket refuses an IPv6
 * address with "Protocol family unavailable", but programs may parse, print and compare them.
 */
public final class Inet6Address extends InetAddress {
    private final byte[] ipaddress;

    Inet6Address(String hostName, byte[] addr) {
        this.hostName = hostName;
        this.family = 2;
        this.ipaddress = (byte[]) addr.clone();
    }

    /** The 16 bytes of an IPv6 literal ("::" once at most, a dotted quad last), or null. */
    static byte[] parse(String s) {
        byte[] out = new byte[16];
        int n = s.length(), at = 0, gap = -1, i = 0;
        if (n >= 2 && s.charAt(0) == ':') {
            if (s.charAt(1) != ':') return null;
            gap = 0;
            i = 2;
        } else if (n == 0) {
            return null;
        }
        while (i < n) {
            int start = i, value = 0;
            while (i < n && Character.digit(s.charAt(i), 16) >= 0 && i - start < 4) {
                value = value * 16 + Character.digit(s.charAt(i), 16);
                i++;
            }
            if (i < n && s.charAt(i) == '.') {
                if (at > 12) return null;
                long quad = InetAddress.parseDotted(s.substring(start));
                if (quad < 0) return null;
                out[at++] = (byte) (quad >>> 24);
                out[at++] = (byte) (quad >>> 16);
                out[at++] = (byte) (quad >>> 8);
                out[at++] = (byte) quad;
                i = n;
                break;
            }
            if (i == start || at > 14) return null;
            out[at++] = (byte) (value >>> 8);
            out[at++] = (byte) value;
            if (i == n) break;
            if (s.charAt(i) != ':') return null;
            i++;
            if (i < n && s.charAt(i) == ':') {
                if (gap >= 0) return null;
                gap = at;
                i++;
            } else if (i == n) {
                return null;
            }
        }
        if (gap < 0) return at == 16 ? out : null;
        if (at == 16) return null;
        int tail = at - gap;
        System.arraycopy(out, gap, out, 16 - tail, tail);
        for (int k = gap; k < 16 - tail; k++) out[k] = 0;
        return out;
    }

    private int group(int k) { return ((ipaddress[2 * k] & 255) << 8) | (ipaddress[2 * k + 1] & 255); }

    public boolean isMulticastAddress() { return (ipaddress[0] & 255) == 0xff; }

    public boolean isAnyLocalAddress() {
        for (int i = 0; i < 16; i++)
            if (ipaddress[i] != 0) return false;
        return true;
    }

    public boolean isLoopbackAddress() {
        for (int i = 0; i < 15; i++)
            if (ipaddress[i] != 0) return false;
        return ipaddress[15] == 1;
    }

    public boolean isLinkLocalAddress() { return (ipaddress[0] & 255) == 0xfe && (ipaddress[1] & 0xc0) == 0x80; }
    public boolean isSiteLocalAddress() { return (ipaddress[0] & 255) == 0xfe && (ipaddress[1] & 0xc0) == 0xc0; }
    private boolean scope(int s) { return isMulticastAddress() && (ipaddress[1] & 0x0f) == s; }
    public boolean isMCGlobal() { return scope(0x0e); }
    public boolean isMCNodeLocal() { return scope(0x01); }
    public boolean isMCLinkLocal() { return scope(0x02); }
    public boolean isMCSiteLocal() { return scope(0x05); }
    public boolean isMCOrgLocal() { return scope(0x08); }

    public boolean isIPv4CompatibleAddress() {
        for (int i = 0; i < 12; i++)
            if (ipaddress[i] != 0) return false;
        return true;
    }

    public byte[] getAddress() { return (byte[]) ipaddress.clone(); }

    public String getHostAddress() {
        StringBuffer b = new StringBuffer(39);
        for (int k = 0; k < 8; k++) {
            if (k > 0) b.append(':');
            b.append(Integer.toHexString(group(k)));
        }
        return b.toString();
    }

    public String getHostName() {
        if (hostName == null) hostName = getHostAddress();
        return hostName;
    }

    public String getCanonicalHostName() { return getHostAddress(); }

    public String toString() {
        return (hostName != null ? hostName : "") + "/" + getHostAddress();
    }

    public int hashCode() {
        int hash = 0;
        for (int i = 0; i < 16; i += 4) {
            int component = 0;
            for (int j = 0; j < 4; j++) component = (component << 8) + ipaddress[i + j];
            hash += component;
        }
        return hash;
    }

    public boolean equals(Object o) {
        if (!(o instanceof Inet6Address)) return false;
        byte[] other = ((Inet6Address) o).ipaddress;
        for (int i = 0; i < 16; i++)
            if (other[i] != ipaddress[i]) return false;
        return true;
    }
}
