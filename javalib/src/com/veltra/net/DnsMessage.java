package com.veltra.net;

/**
 * The DNS messages of the stub resolver: a recursive query for a name's IPv4 addresses, and the
 * reading of its answer. An answer is outside input: it is taken only when it is a reply to the
 * query sent (its id, and a question section holding exactly the name, type A and class IN), and
 * every name, record and length in it is checked against the message's bounds. Compression
 * pointers must point before the labels that use them, so a chain of them cannot loop.
 */
public final class DnsMessage {
    /** The addresses were found (in addresses, with the smallest ttl of the records used). */
    public static final int ANSWER = 0;
    /** The server says the name does not exist. */
    public static final int NO_NAME = 1;
    /** The name exists but has no IPv4 address. */
    public static final int NO_ADDRESS = 2;
    /** The server could not answer (its failure, refusal, or a cut reply without addresses). */
    public static final int SERVER_FAILED = 3;
    /** Not a well-formed reply to this query: to be ignored. */
    public static final int NOT_AN_ANSWER = 4;

    static final int TYPE_A = 1, TYPE_CNAME = 5, CLASS_IN = 1;
    static final int MAX_CNAMES = 8, MAX_ADDRESSES = 16;

    public final int status;
    public final int[] addresses;
    public final int ttl;

    private DnsMessage(int status, int[] addresses, int ttl) {
        this.status = status;
        this.addresses = addresses;
        this.ttl = ttl;
    }

    /**
     * A query for the name's A records with recursion desired, or null when the name cannot be
     * sent (an empty label, a label over 63 bytes, more than 253 characters, or a character
     * outside US-ASCII). One dot at the end is allowed.
     */
    public static byte[] query(int id, String name) {
        byte[] wire = encodeName(name);
        if (wire == null) return null;
        byte[] q = new byte[12 + wire.length + 4];
        q[0] = (byte) (id >> 8);
        q[1] = (byte) id;
        q[2] = 1; // RD
        q[5] = 1; // one question
        System.arraycopy(wire, 0, q, 12, wire.length);
        int at = 12 + wire.length;
        q[at + 1] = TYPE_A;
        q[at + 3] = CLASS_IN;
        return q;
    }

    /** The name in wire form (labels, then the root's zero), or null. */
    static byte[] encodeName(String name) {
        if (name == null) return null;
        int n = name.length();
        if (n > 0 && name.charAt(n - 1) == '.') n--;
        if (n == 0 || n > 253) return null;
        byte[] wire = new byte[n + 2];
        int labelStart = 0, out = 1;
        for (int i = 0; i <= n; i++) {
            char c = i < n ? name.charAt(i) : '.';
            if (c == '.') {
                int len = i - labelStart;
                if (len == 0 || len > 63) return null;
                wire[out - len - 1] = (byte) len;
                labelStart = i + 1;
                out++;
            } else {
                if (c > 127) return null;
                wire[out++] = (byte) c;
            }
        }
        wire[n + 1] = 0;
        return wire;
    }

    /**
     * Reads the answer in the first length bytes of m to the query of id for name (as sent).
     * Follows CNAME records from the name (at most 8) and takes the A records of the last
     * name (at most 16).
     */
    public static DnsMessage parse(byte[] m, int length, int id, String name) {
        if (m == null || length < 12 || length > m.length) return ignored();
        if (u16(m, 0) != (id & 0xFFFF)) return ignored();
        int flags = u16(m, 2);
        if ((flags & 0x8000) == 0 || (flags & 0x7800) != 0) return ignored(); // a reply to a query
        if (u16(m, 4) != 1) return ignored();
        int answers = u16(m, 6);
        StringBuffer owner = new StringBuffer();
        int at = readName(m, length, 12, owner);
        if (at < 0 || at + 4 > length) return ignored();
        if (!sameName(owner.toString(), name) || u16(m, at) != TYPE_A || u16(m, at + 2) != CLASS_IN)
            return ignored();
        at += 4;
        if (answers * 11 > length - at) return ignored(); // each record takes 11 bytes or more
        int rcode = flags & 15;
        if (rcode == 3) return new DnsMessage(NO_NAME, null, 0);
        if (rcode != 0) return new DnsMessage(SERVER_FAILED, null, 0);

        // The answer section's records: owner, type, ttl and where the data lies.
        String[] owners = new String[answers];
        int[] types = new int[answers], ttls = new int[answers], data = new int[answers],
              sizes = new int[answers];
        for (int i = 0; i < answers; i++) {
            owner.setLength(0);
            at = readName(m, length, at, owner);
            if (at < 0 || at + 10 > length) return ignored();
            owners[i] = owner.toString();
            types[i] = u16(m, at) | (u16(m, at + 2) == CLASS_IN ? 0 : 0x10000);
            int t = u16(m, at + 4) << 16 | u16(m, at + 6);
            ttls[i] = t < 0 ? 0 : t; // a ttl with the top bit set counts as 0
            sizes[i] = u16(m, at + 8);
            data[i] = at + 10;
            at = data[i] + sizes[i];
            if (at > length) return ignored();
        }

        String target = stripDot(name);
        int ttl = Integer.MAX_VALUE;
        for (int hops = 0;; hops++) {
            int found = -1;
            for (int i = 0; i < answers && found < 0; i++)
                if (types[i] == TYPE_CNAME && sameName(owners[i], target)) found = i;
            if (found < 0) break;
            if (hops == MAX_CNAMES) return new DnsMessage(SERVER_FAILED, null, 0);
            owner.setLength(0);
            if (readName(m, data[found] + sizes[found], data[found], owner) != data[found] + sizes[found])
                return ignored();
            target = owner.toString();
            ttl = Math.min(ttl, ttls[found]);
        }
        int[] found = new int[MAX_ADDRESSES];
        int count = 0;
        for (int i = 0; i < answers && count < MAX_ADDRESSES; i++) {
            if (types[i] != TYPE_A || !sameName(owners[i], target)) continue;
            if (sizes[i] != 4) return ignored();
            found[count++] = u16(m, data[i]) << 16 | u16(m, data[i] + 2);
            ttl = Math.min(ttl, ttls[i]);
        }
        if (count == 0)
            return new DnsMessage((flags & 0x0200) != 0 ? SERVER_FAILED : NO_ADDRESS, null, 0);
        int[] addresses = new int[count];
        System.arraycopy(found, 0, addresses, 0, count);
        return new DnsMessage(ANSWER, addresses, ttl);
    }

    private static DnsMessage ignored() {
        return new DnsMessage(NOT_AN_ANSWER, null, 0);
    }

    private static int u16(byte[] m, int at) {
        return (m[at] & 255) << 8 | (m[at + 1] & 255);
    }

    /**
     * Reads the name at offset of the message's first length bytes into out (labels joined by
     * dots); the offset after the name where it starts, or -1 when it is malformed: a label or
     * pointer past the end, a reserved label type, more than 255 bytes, or a pointer that does
     * not point before the labels it continues.
     */
    static int readName(byte[] m, int length, int offset, StringBuffer out) {
        int pos = offset, limit = offset, end = -1, size = 1;
        for (;;) {
            if (pos >= length) return -1;
            int b = m[pos] & 255;
            if (b == 0) return end < 0 ? pos + 1 : end;
            if ((b & 0xC0) == 0xC0) {
                if (pos + 1 >= length) return -1;
                int target = (b & 0x3F) << 8 | (m[pos + 1] & 255);
                if (target >= limit) return -1;
                if (end < 0) end = pos + 2;
                pos = limit = target;
                continue;
            }
            if ((b & 0xC0) != 0 || pos + 1 + b > length) return -1;
            size += b + 1;
            if (size > 255) return -1;
            if (out.length() > 0) out.append('.');
            for (int i = 0; i < b; i++)
                out.append((char) (m[pos + 1 + i] & 255));
            pos += b + 1;
        }
    }

    static String stripDot(String name) {
        int n = name.length();
        return n > 0 && name.charAt(n - 1) == '.' ? name.substring(0, n - 1) : name;
    }

    /** Names compare without case in US-ASCII letters only, with one dot at the end allowed. */
    static boolean sameName(String a, String b) {
        a = stripDot(a);
        b = stripDot(b);
        if (a.length() != b.length()) return false;
        for (int i = 0; i < a.length(); i++) {
            char x = a.charAt(i), y = b.charAt(i);
            if (x >= 'A' && x <= 'Z') x += 32;
            if (y >= 'A' && y <= 'Z') y += 32;
            if (x != y) return false;
        }
        return true;
    }
}
