import com.veltra.net.NetNames;
import com.veltra.net.Resolver;
import com.veltra.svc.klvn.ConnectionManager;
import java.io.IOException;
import java.net.InetAddress;
import java.net.UnknownHostException;

/**
 * Run from the application table of the booted image against name servers on the host's side
 * of the USB Ethernet link: the USB interface is given a server that never answers (.9) and the
 * real one (.2), and the domain "lan.test"; then names are looked up through java.net, through
 * resolvers of their own against a faulty server (.3), and through the browser suite's
 * connection manager, each result a line beginning "dns: " (the suite's queries answer on the
 * console as lines beginning "DnsQuery: ").
 */
public class DnsPeer {
    static final int OWN = 0xC0A8FE01, SILENT = 0xC0A8FE09, SERVER = 0xC0A8FE02, FAULTY = 0xC0A8FE03;

    public static void main(String[] args) throws Exception {
        Resolver probe = new Resolver(new int[] {SERVER}, "", 500, 1);
        for (int i = 0;; i++) {
            try {
                probe.lookup("ready.test");
                break;
            } catch (UnknownHostException e) {
                if (i == 480) throw e;
                Thread.sleep(500); // the link and the server come up after the boot
            }
        }
        System.out.println("dns: server ready");
        int[] records = com.veltra.net.NetworkInterface.records();
        for (int i = 0; i < records.length; i++) {
            com.veltra.net.NetworkInterface n = new com.veltra.net.NetworkInterface(records[i]);
            if (n.address == OWN) n.setDnsServers(new int[] {SILENT, SERVER});
        }
        NetNames.setDomainName("lan.test");
        print("servers", Resolver.system().servers());

        name("one.test");
        name("one.test");
        name("ONE.TEST");
        name("multi.test");
        name("alias.test");
        name("short");
        name("short.lan.test.");
        name("nothing.test");
        name("nothing");
        name("bad..name");
        name("brief.test");
        Thread.sleep(3500); // beyond its time to live of 2 s
        name("brief.test");

        // Resolvers of their own: the faulty server alone, then before the real one.
        Resolver faulty = new Resolver(new int[] {FAULTY}, "", 1500, 1);
        lookup(faulty, "spoof.test");
        lookup(faulty, "loop.test");
        lookup(faulty, "question.test");
        lookup(new Resolver(new int[] {FAULTY, SERVER}, "", 1500, 1), "one.test");

        // The browser suite's own queries over the connection manager: pending and answered,
        // pending and failed, at once, a dotted quad, room for one, cancelled.
        engine("pending.test", 4, false);
        engine("missing.test", 4, false);
        engine("one.test", 4, false);
        engine("10.20.30.40", 4, false);
        engine("multi.test", 1, false);
        engine("cancelled.test", 4, true);
        Thread.sleep(10000); // the failing name waits out the silent server twice; the cancelled one would be answered by now
        System.out.println("dns: done");
    }

    static void name(String host) {
        try {
            InetAddress[] all = InetAddress.getAllByName(host);
            int[] a = new int[all.length];
            for (int i = 0; i < all.length; i++) {
                byte[] b = all[i].getAddress();
                a[i] = (b[0] & 255) << 24 | (b[1] & 255) << 16 | (b[2] & 255) << 8 | (b[3] & 255);
            }
            print(host + " " + all[0].getHostName(), a);
        } catch (UnknownHostException e) {
            System.out.println("dns: " + host + " unknown " + e.getMessage());
        }
    }

    static void lookup(Resolver r, String host) {
        try {
            print("own " + host, r.lookup(host));
        } catch (UnknownHostException e) {
            System.out.println("dns: own " + host + " unknown " + e.getMessage());
        }
    }

    static void engine(String host, int room, boolean cancel) {
        System.out.println("dns: engine " + host + " state " + ConnectionManager.engineLookup(host, room, cancel));
    }

    /** The addresses in ascending order (servers may rotate them). */
    static String text(int[] a) {
        int[] s = (int[]) a.clone();
        for (int i = 0; i < s.length; i++)
            for (int j = i + 1; j < s.length; j++)
                if ((s[j] ^ 0x80000000) < (s[i] ^ 0x80000000)) {
                    int t = s[i];
                    s[i] = s[j];
                    s[j] = t;
                }
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < s.length; i++)
            b.append(' ').append(s[i] >>> 24).append('.').append(s[i] >>> 16 & 255).append('.')
                .append(s[i] >>> 8 & 255).append('.').append(s[i] & 255);
        return b.toString();
    }

    static void print(String what, int[] a) {
        System.out.println("dns: " + what + text(a));
    }
}
