package com.veltra.net;

import java.io.IOException;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.net.UnknownHostException;
import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Random;

/**
 * The handset's stub resolver: asks the name servers of the stack's interfaces (as PPP, BOOTP or
 * a program set them) over UDP for a name's IPv4 addresses, with the handset's domain tried as
 * well, and keeps the answers for their time to live.
 *
 * <p>A name with a dot is asked as it stands first, a name without one with the domain first; a
 * dot at the end asks the name alone. Each server is asked in turn for each attempt, the wait
 * doubling from attempt to attempt; a reply that is not the answer to the query sent (another id
 * or source, another question, a malformed message) is ignored and the wait goes on. A server's
 * failure or refusal moves on to the next server; "no such name" from any server ends the name.
 */
public final class Resolver {
    public static final int PORT = 53;
    static final int CACHE_ENTRIES = 32;
    static final int MAX_TTL = 86400;

    private static Resolver sSystem;

    private final int[] fServers; // null: the interfaces' servers, read at each lookup
    private final String fDomain; // null: the handset's domain at each lookup
    private final int fTimeout;
    private final int fAttempts;
    private final Hashtable fCache = new Hashtable(); // lower-case name -> Entry
    private final Random fRandom = new Random(System.currentTimeMillis() ^ System.identityHashCode(this));

    private static final class Entry {
        final int[] addresses;
        final long expires;

        Entry(int[] addresses, long expires) {
            this.addresses = addresses;
            this.expires = expires;
        }
    }

    /**
     * A resolver asking the servers (most significant byte first; null for the interfaces'
     * servers) with the domain (null for the handset's, "" for none), waiting timeout
     * milliseconds for the first attempt, twice as long for the next, for attempts rounds.
     */
    public Resolver(int[] servers, String domain, int timeout, int attempts) {
        if (timeout <= 0 || attempts <= 0) throw new IllegalArgumentException("timeout and attempts must be positive");
        fServers = servers == null ? null : (int[]) servers.clone();
        fDomain = domain;
        fTimeout = timeout;
        fAttempts = attempts;
    }

    /** The resolver that java.net uses: the interfaces' servers, 2 s, then 4 s. */
    public static synchronized Resolver system() {
        if (sSystem == null) sSystem = new Resolver(null, null, 2000, 2);
        return sSystem;
    }

    /** The servers this resolver asks now, without repeats or zeros. */
    public int[] servers() {
        int[] all = fServers;
        if (all == null) {
            int[] records = NetworkInterface.records();
            int[][] each = new int[records == null ? 0 : records.length][];
            int n = 0;
            for (int i = 0; i < each.length; i++) {
                each[i] = new NetworkInterface(records[i]).getDnsServers();
                n += each[i] == null ? 0 : each[i].length;
            }
            all = new int[n];
            n = 0;
            for (int i = 0; i < each.length; i++)
                for (int j = 0; each[i] != null && j < each[i].length; j++)
                    all[n++] = each[i][j];
        }
        int[] distinct = new int[all.length];
        int n = 0;
        outer:
        for (int i = 0; i < all.length; i++) {
            if (all[i] == 0) continue;
            for (int j = 0; j < n; j++)
                if (distinct[j] == all[i]) continue outer;
            distinct[n++] = all[i];
        }
        int[] r = new int[n];
        System.arraycopy(distinct, 0, r, 0, n);
        return r;
    }

    private String domain() {
        String d = fDomain != null ? fDomain : NetNames.getDomainName();
        return d == null ? "" : DnsMessage.stripDot(d);
    }

    /** The addresses of the name while the cache holds them, else null. */
    public int[] cached(String host) {
        if (host == null) return null;
        String key = host.toLowerCase();
        synchronized (fCache) {
            Entry e = (Entry) fCache.get(key);
            if (e == null) return null;
            if (e.expires - System.currentTimeMillis() <= 0) {
                fCache.remove(key);
                return null;
            }
            return (int[]) e.addresses.clone();
        }
    }

    /** Forgets every answer kept. */
    public void flush() {
        synchronized (fCache) {
            fCache.clear();
        }
    }

    private void keep(String host, int[] addresses, int ttl) {
        if (ttl <= 0) return;
        long now = System.currentTimeMillis();
        synchronized (fCache) {
            if (fCache.size() >= CACHE_ENTRIES) {
                // Room: the expired ones go, else the one that would expire first.
                Object soonest = null;
                long first = Long.MAX_VALUE;
                for (Enumeration k = fCache.keys(); k.hasMoreElements();) {
                    Object key = k.nextElement();
                    long expires = ((Entry) fCache.get(key)).expires;
                    if (expires - now <= 0) fCache.remove(key);
                    else if (expires < first) {
                        first = expires;
                        soonest = key;
                    }
                }
                if (fCache.size() >= CACHE_ENTRIES && soonest != null) fCache.remove(soonest);
            }
            fCache.put(host.toLowerCase(), new Entry((int[]) addresses.clone(),
                                                     now + 1000L * Math.min(ttl, MAX_TTL)));
        }
    }

    /**
     * The name's IPv4 addresses (most significant byte first), from the cache or the servers;
     * UnknownHostException naming the host when no server knows it, none answers or there is
     * no server.
     */
    public int[] lookup(String host) throws UnknownHostException {
        if (host == null || DnsMessage.encodeName(host) == null) throw new UnknownHostException(host);
        int[] known = cached(host);
        if (known != null) return known;
        int[] servers = servers();
        if (servers.length == 0) throw new UnknownHostException(host);
        String domain = domain();
        String[] names;
        boolean absolute = host.charAt(host.length() - 1) == '.';
        String qualified = host + "." + domain;
        if (absolute || domain.length() == 0 || DnsMessage.encodeName(qualified) == null)
            names = new String[] {host};
        else if (host.indexOf('.') >= 0)
            names = new String[] {host, qualified};
        else
            names = new String[] {qualified, host};
        for (int i = 0; i < names.length; i++) {
            DnsMessage answer = ask(names[i], servers);
            if (answer == null) break; // no server answered: the other forms would fare no better
            if (answer.status == DnsMessage.ANSWER) {
                keep(host, answer.addresses, answer.ttl);
                return answer.addresses;
            }
        }
        throw new UnknownHostException(host);
    }

    /** The servers' answer for the name: addresses, or no such name or address; null when none answered. */
    private DnsMessage ask(String name, int[] servers) {
        DatagramSocket socket;
        try {
            socket = new DatagramSocket();
        } catch (IOException e) {
            return null;
        }
        boolean[] failed = new boolean[servers.length];
        byte[] reply = new byte[1500];
        try {
            for (int attempt = 0; attempt < fAttempts; attempt++) {
                int wait = fTimeout << Math.min(attempt, 8);
                for (int s = 0; s < servers.length; s++) {
                    if (failed[s]) continue;
                    DnsMessage answer = askOne(socket, name, servers[s], wait, reply);
                    if (answer == null) continue;
                    if (answer.status == DnsMessage.SERVER_FAILED) failed[s] = true;
                    else return answer;
                }
            }
            return null;
        } finally {
            socket.close();
        }
    }

    /** One query to the server: its answer, or null after the wait. */
    private DnsMessage askOne(DatagramSocket socket, String name, int server, int wait, byte[] reply) {
        int id;
        synchronized (fRandom) {
            id = fRandom.nextInt() & 0xFFFF;
        }
        byte[] query = DnsMessage.query(id, name);
        InetAddress to;
        try {
            to = InetAddress.getByAddress(new byte[] {(byte) (server >>> 24), (byte) (server >>> 16),
                                                      (byte) (server >>> 8), (byte) server});
            socket.send(new DatagramPacket(query, query.length, to, PORT));
        } catch (IOException e) {
            return null;
        }
        long deadline = System.currentTimeMillis() + wait;
        for (;;) {
            long left = deadline - System.currentTimeMillis();
            if (left <= 0) return null;
            DatagramPacket p = new DatagramPacket(reply, reply.length);
            try {
                socket.setSoTimeout((int) left);
                socket.receive(p);
            } catch (IOException e) {
                return null; // the wait ran out, or the socket failed
            }
            if (!to.equals(p.getAddress()) || p.getPort() != PORT) continue;
            DnsMessage answer = DnsMessage.parse(reply, p.getLength(), id, name);
            if (answer.status != DnsMessage.NOT_AN_ANSWER) return answer;
        }
    }

    /**
     * Whether java.net answers the name without asking a server: a literal address, the local
     * names, or a name the cache holds.
     */
    public boolean answersAtOnce(String host) {
        if (host == null || host.length() == 0 || host.indexOf(':') >= 0 || host.charAt(0) == '[') return true;
        boolean digits = true;
        for (int i = 0; i < host.length() && digits; i++) {
            char c = host.charAt(i);
            digits = c == '.' || (c >= '0' && c <= '9');
        }
        if (digits) return true;
        String lower = host.toLowerCase();
        String own = NetNames.getHostName().toLowerCase();
        if (lower.equals("localhost") || lower.equals(own) || lower.equals(own + "." + NetNames.getDomainName().toLowerCase()))
            return true;
        return cached(host) != null;
    }
}
