import com.veltra.net.Resolver;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.net.UnknownHostException;
import java.util.Hashtable;

/**
 * The resolver's retries, waits and cache under jrun, against a name server of the program's
 * own on the handset's loopback port 53 that counts the queries per name: a first query left
 * unanswered is asked again, a silent server is given up after both waits, a failing one is not
 * asked again, an answer is kept for its time to live, and a full cache lets go of the entry
 * that would expire first. Prints "resolver: FAIL ..." for each fault and "resolver: all N
 * cases passed" at the end.
 */
public class ResolverOps {
    static final Hashtable asked = new Hashtable();
    static int failures, cases;

    static synchronized int count(String name) {
        Integer n = (Integer) asked.get(name);
        return n == null ? 0 : n.intValue();
    }

    static synchronized int ask(String name) {
        int n = count(name) + 1;
        asked.put(name, new Integer(n));
        return n;
    }

    /** Serves on 127.0.0.1:53: n<i>.test answers 10.0.i.1 for 100 + i seconds, drop.test only
     * its second query, short.test for 1 second, fail.test with a server failure; silent.test
     * never. */
    static void serve(DatagramSocket s) throws Exception {
        byte[] buf = new byte[512];
        for (;;) {
            DatagramPacket p = new DatagramPacket(buf, buf.length);
            s.receive(p);
            StringBuffer name = new StringBuffer();
            int at = 12;
            while (buf[at] != 0) {
                if (name.length() > 0) name.append('.');
                name.append(new String(buf, at + 1, buf[at], "US-ASCII"));
                at += 1 + buf[at];
            }
            int end = at + 5;
            String n = name.toString();
            int times = ask(n);
            int ttl, address;
            if (n.startsWith("n") && n.endsWith(".test")) {
                int i = Integer.parseInt(n.substring(1, n.length() - 5));
                ttl = 100 + i;
                address = 0x0A000001 | i << 8;
            } else if (n.equals("drop.test")) {
                if (times == 1) continue;
                ttl = 60;
                address = 0x0A010101;
            } else if (n.equals("short.test")) {
                ttl = 1;
                address = 0x0A020202;
            } else if (n.equals("fail.test")) {
                byte[] r = new byte[end];
                System.arraycopy(buf, 0, r, 0, end);
                r[2] = (byte) 0x81;
                r[3] = (byte) 0x82;
                s.send(new DatagramPacket(r, r.length, p.getAddress(), p.getPort()));
                continue;
            } else {
                continue;
            }
            byte[] r = new byte[end + 16];
            System.arraycopy(buf, 0, r, 0, end);
            r[2] = (byte) 0x81;
            r[3] = (byte) 0x80;
            r[7] = 1;
            byte[] rr = {(byte) 0xC0, 12, 0, 1, 0, 1, (byte) (ttl >>> 24), (byte) (ttl >>> 16), (byte) (ttl >>> 8),
                         (byte) ttl, 0, 4, (byte) (address >>> 24), (byte) (address >>> 16), (byte) (address >>> 8),
                         (byte) address};
            System.arraycopy(rr, 0, r, end, 16);
            s.send(new DatagramPacket(r, r.length, p.getAddress(), p.getPort()));
        }
    }

    static void check(String what, boolean ok) {
        cases++;
        if (!ok) {
            failures++;
            System.out.println("resolver: FAIL " + what);
        }
    }

    static int first(Resolver r, String name) {
        try {
            return r.lookup(name)[0];
        } catch (UnknownHostException e) {
            return 0;
        }
    }

    public static void main(String[] args) throws Exception {
        final DatagramSocket server = new DatagramSocket(53, InetAddress.getByName("127.0.0.1"));
        Thread t = new Thread() {
            public void run() {
                try {
                    serve(server);
                } catch (Exception e) {
                    // closed at the end
                }
            }
        };
        t.setDaemon(true);
        t.start();
        Resolver r = new Resolver(new int[] {0x7F000001}, "", 300, 2);

        check("a query left unanswered is asked again", first(r, "drop.test") == 0x0A010101 && count("drop.test") == 2);

        long t0 = System.currentTimeMillis();
        check("a silent server fails the name", first(r, "silent.test") == 0);
        long waited = System.currentTimeMillis() - t0;
        check("a silent server is asked once per attempt (" + count("silent.test") + ")", count("silent.test") == 2);
        check("a silent server is given both waits (" + waited + " ms)", waited >= 850 && waited < 5000);

        check("a failing server fails the name", first(r, "fail.test") == 0);
        check("a failing server is not asked again (" + count("fail.test") + ")", count("fail.test") == 1);

        check("short.test", first(r, "short.test") == 0x0A020202 && first(r, "SHORT.test") == 0x0A020202);
        check("an answer is kept for its time to live", count("short.test") == 1);
        Thread.sleep(1500);
        check("and asked again after it", first(r, "short.test") == 0x0A020202 && count("short.test") == 2);

        r.flush();
        for (int i = 0; i < 32; i++)
            first(r, "n" + i + ".test");
        check("32 names kept", r.cached("n0.test") != null && r.cached("n31.test") != null);
        check("n33 looked up", first(r, "n33.test") == 0x0A002101);
        check("the entry expiring first is let go", r.cached("n0.test") == null);
        check("the others are kept", r.cached("n1.test") != null && r.cached("n31.test") != null
                                         && r.cached("n33.test") != null);
        check("each name asked once", count("n1.test") == 1 && count("n33.test") == 1);
        check("a cached name is answered without a query", first(r, "n5.test") == 0x0A000501 && count("n5.test") == 1);

        server.close();
        if (failures == 0) System.out.println("resolver: all " + cases + " cases passed");
        else System.out.println("resolver: " + failures + " of " + cases + " cases failed");
    }
}
