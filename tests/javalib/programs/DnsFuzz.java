import com.veltra.net.DnsMessage;
import java.io.ByteArrayOutputStream;
import java.util.Random;
import java.util.Vector;

/**
 * DNS replies made at random as a server could send them, read by the resolver under jrun
 * against an outcome worked out here from the replies' contents: names of random labels and
 * case, written whole or compressed to earlier names and suffixes; chains of CNAME records (some
 * longer than the resolver follows, some looping), A records of the chain's end and of other
 * names, records of other types and classes, in any order; replies cut short, of other ids,
 * questions or codes. Then each reply changed at random bytes: read without an exception, and an
 * answer holds only addresses the reply carries. Prints "dns fuzz: FAIL ..." for each fault and
 * "dns fuzz: all N cases passed" at the end.
 *
 * usage: DnsFuzz ROUNDS [SEED]
 */
public class DnsFuzz {
    static int failures, cases;
    static Random r;

    /** A message and where each name written whole starts (for compression pointers). */
    static final class M {
        final ByteArrayOutputStream out = new ByteArrayOutputStream();
        final Vector names = new Vector();   // String, lower case, as written
        final Vector offsets = new Vector(); // Integer

        M u16(int v) {
            out.write(v >> 8);
            out.write(v);
            return this;
        }

        M u32(int v) {
            return u16(v >>> 16).u16(v & 0xFFFF);
        }

        int size() {
            return out.size();
        }

        /** A name: whole, or pointing at an earlier name or an earlier suffix of it. */
        void name(String name, boolean compress) {
            String rest = name;
            for (;;) {
                if (compress && rest.length() > 0) {
                    int k = indexOf(rest.toLowerCase());
                    if (k >= 0) {
                        int at = ((Integer) offsets.elementAt(k)).intValue();
                        u16(0xC000 | at);
                        return;
                    }
                }
                if (rest.length() == 0) {
                    out.write(0);
                    return;
                }
                names.addElement(rest.toLowerCase());
                offsets.addElement(new Integer(out.size()));
                int dot = rest.indexOf('.');
                String label = dot < 0 ? rest : rest.substring(0, dot);
                out.write(label.length());
                for (int i = 0; i < label.length(); i++)
                    out.write(label.charAt(i));
                rest = dot < 0 ? "" : rest.substring(dot + 1);
            }
        }

        int indexOf(String lower) {
            for (int i = 0; i < names.size(); i++)
                if (names.elementAt(i).equals(lower)) return i;
            return -1;
        }
    }

    /** One answer record as written. */
    static final class Rec {
        String owner;
        int type, cls, ttl;
        String target;  // a CNAME's
        int address;    // an A record's
        byte[] other;   // another type's data
    }

    static String label() {
        String chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";
        int n = 1 + r.nextInt(r.nextInt(8) == 0 ? 63 : 12);
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++)
            b.append(chars.charAt(r.nextInt(chars.length())));
        return b.toString();
    }

    static String name() {
        int labels = 1 + r.nextInt(4);
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < labels; i++) {
            if (i > 0) b.append('.');
            b.append(label());
        }
        return b.length() > 200 ? name() : b.toString();
    }

    /** The name with its letters' case changed at random (names compare without case). */
    static String recase(String s) {
        StringBuffer b = new StringBuffer(s);
        for (int i = 0; i < b.length(); i++) {
            char c = b.charAt(i);
            if (r.nextInt(3) == 0) {
                if (c >= 'a' && c <= 'z') b.setCharAt(i, (char) (c - 32));
                else if (c >= 'A' && c <= 'Z') b.setCharAt(i, (char) (c + 32));
            }
        }
        return b.toString();
    }

    static boolean same(String a, String b) {
        return a.toLowerCase().equals(b.toLowerCase());
    }

    static String outcome(int status, int[] addresses, int ttl) {
        StringBuffer b = new StringBuffer("status " + status);
        if (addresses != null) {
            b.append(" ttl " + ttl);
            for (int i = 0; i < addresses.length; i++)
                b.append(" " + Integer.toHexString(addresses[i]));
        }
        return b.toString();
    }

    static String hex(byte[] m) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < m.length; i++)
            b.append(Integer.toHexString((m[i] & 255) | 0x100).substring(1));
        return b.toString();
    }

    static int ttlOf(int t) {
        return t < 0 ? 0 : t;
    }

    /** A reply made at random, read, against the outcome its contents give. */
    static byte[] round() {
        int id = r.nextInt(0x10000);
        String qname = name();
        String asked = r.nextInt(4) == 0 ? qname + "." : qname;
        // The records: a chain of CNAMEs from the name, A records of its end, others beside.
        Vector recs = new Vector();
        int chain = r.nextInt(6) == 0 ? 7 + r.nextInt(5) : r.nextInt(4);
        String at = qname;
        Vector chainNames = new Vector();
        chainNames.addElement(qname);
        for (int i = 0; i < chain; i++) {
            Rec c = new Rec();
            c.owner = at;
            c.type = 5;
            c.cls = 1;
            c.ttl = r.nextInt(4) == 0 ? -1 - r.nextInt(1000) : r.nextInt(100000);
            // Now and then back to a name of the chain: a loop.
            c.target = r.nextInt(12) == 0 ? (String) chainNames.elementAt(r.nextInt(chainNames.size()))
                                           : name();
            recs.addElement(c);
            at = c.target;
            chainNames.addElement(at);
        }
        int as = r.nextInt(5) == 0 ? 14 + r.nextInt(6) : r.nextInt(4);
        for (int i = 0; i < as; i++) {
            Rec a = new Rec();
            a.owner = at;
            a.type = 1;
            a.cls = 1;
            a.ttl = r.nextInt(100000);
            a.address = r.nextInt();
            recs.addElement(a);
        }
        int others = r.nextInt(4);
        for (int i = 0; i < others; i++) {
            Rec o = new Rec();
            o.owner = r.nextInt(2) == 0 ? (String) chainNames.elementAt(r.nextInt(chainNames.size())) : name();
            int kind = r.nextInt(5);
            o.ttl = r.nextInt(1000);
            if (kind == 4) { // an A record of a name the answer does not lead to
                o.owner = name();
                o.type = 1;
                o.cls = 1;
                o.address = r.nextInt();
            } else if (kind == 0) { // an A record of another class
                o.type = 1;
                o.cls = 3;
                o.address = r.nextInt();
            } else if (kind == 1) { // a CNAME of another class
                o.type = 5;
                o.cls = 3;
                o.target = name();
            } else { // another type (AAAA, TXT)
                o.type = kind == 2 ? 28 : 16;
                o.cls = 1;
                o.other = new byte[kind == 2 ? 16 : r.nextInt(30)];
                r.nextBytes(o.other);
            }
            recs.addElement(o);
        }
        // Any order.
        for (int i = recs.size() - 1; i > 0; i--) {
            int k = r.nextInt(i + 1);
            Object t = recs.elementAt(i);
            recs.setElementAt(recs.elementAt(k), i);
            recs.setElementAt(t, k);
        }
        // The header and question: a reply to the query, or now and then not one.
        int flags = 0x8180;
        int wrong = r.nextInt(30);
        int rcode = r.nextInt(20) == 0 ? 3 : r.nextInt(20) == 0 ? 2 : 0;
        boolean cut = r.nextInt(10) == 0;
        flags |= rcode;
        if (cut) flags |= 0x0200;
        if (wrong == 0) flags &= ~0x8000; // a query
        if (wrong == 1) flags |= 0x0800;  // another opcode
        M m = new M();
        m.u16(wrong == 2 ? id ^ 1 : id).u16(flags).u16(wrong == 3 ? 2 : 1).u16(recs.size()).u16(0).u16(0);
        m.name(recase(wrong == 4 ? qname + "x" : qname), false);
        m.u16(wrong == 5 ? 28 : 1).u16(wrong == 6 ? 3 : 1);
        boolean compress = r.nextInt(3) != 0;
        for (int i = 0; i < recs.size(); i++) {
            Rec rec = (Rec) recs.elementAt(i);
            m.name(recase(rec.owner), compress);
            m.u16(rec.type).u16(rec.cls).u32(rec.ttl);
            if (rec.type == 5) {
                // The target is written in place: its length is known once it is written.
                int lengthAt = m.size();
                m.u16(0);
                int start = m.size();
                m.name(recase(rec.target), compress);
                byte[] sofar = m.out.toByteArray();
                int len = sofar.length - start;
                sofar[lengthAt] = (byte) (len >> 8);
                sofar[lengthAt + 1] = (byte) len;
                m.out.reset();
                m.out.write(sofar, 0, sofar.length);
            } else if (rec.type == 1) {
                m.u16(4).u32(rec.address);
            } else {
                m.u16(rec.other.length);
                m.out.write(rec.other, 0, rec.other.length);
            }
        }
        byte[] wire = m.out.toByteArray();
        int length = wire.length;
        boolean shortened = r.nextInt(25) == 0;
        if (shortened) length = 12 + r.nextInt(length - 12);

        // The outcome the contents give.
        String want;
        if (wrong <= 6 || shortened) {
            want = shortened ? null : outcome(DnsMessage.NOT_AN_ANSWER, null, 0);
        } else if (rcode == 3) {
            want = outcome(DnsMessage.NO_NAME, null, 0);
        } else if (rcode != 0) {
            want = outcome(DnsMessage.SERVER_FAILED, null, 0);
        } else {
            String target = qname;
            int ttl = Integer.MAX_VALUE;
            boolean failed = false;
            for (int hops = 0;; hops++) {
                Rec next = null;
                for (int i = 0; i < recs.size() && next == null; i++) {
                    Rec c = (Rec) recs.elementAt(i);
                    if (c.type == 5 && c.cls == 1 && same(c.owner, target)) next = c;
                }
                if (next == null) break;
                if (hops == 8) {
                    failed = true;
                    break;
                }
                target = next.target;
                ttl = Math.min(ttl, ttlOf(next.ttl));
            }
            int[] found = new int[16];
            int count = 0;
            for (int i = 0; i < recs.size() && count < 16 && !failed; i++) {
                Rec a = (Rec) recs.elementAt(i);
                if (a.type != 1 || a.cls != 1 || !same(a.owner, target)) continue;
                found[count++] = a.address;
                ttl = Math.min(ttl, ttlOf(a.ttl));
            }
            if (failed) {
                want = outcome(DnsMessage.SERVER_FAILED, null, 0);
            } else if (count == 0) {
                want = outcome(cut ? DnsMessage.SERVER_FAILED : DnsMessage.NO_ADDRESS, null, 0);
            } else {
                int[] addresses = new int[count];
                System.arraycopy(found, 0, addresses, 0, count);
                want = outcome(DnsMessage.ANSWER, addresses, ttl);
            }
        }
        cases++;
        try {
            DnsMessage d = DnsMessage.parse(wire, length, id, asked);
            String got = outcome(d.status, d.addresses, d.ttl);
            // A reply cut short: an outcome, but no address it does not hold.
            if (want == null) {
                sane(d, wire, length, "cut reply");
            } else if (!got.equals(want)) {
                failures++;
                System.out.println("dns fuzz: FAIL " + got + ", want " + want + " from " + hex(wire));
            }
        } catch (Throwable e) {
            failures++;
            System.out.println("dns fuzz: FAIL raised " + e + " on " + hex(wire));
        }
        return wire;
    }

    /** An answer holds addresses the reply carries as four bytes, and a ttl of zero or more. */
    static void sane(DnsMessage d, byte[] m, int length, String what) {
        if (d.status == DnsMessage.ANSWER) {
            boolean ok = d.addresses != null && d.addresses.length > 0 && d.addresses.length <= 16
                         && d.ttl >= 0;
            for (int i = 0; ok && i < d.addresses.length; i++)
                ok = occurs(m, length, d.addresses[i]);
            if (!ok) {
                failures++;
                System.out.println("dns fuzz: FAIL " + what + ": " + outcome(d.status, d.addresses, d.ttl)
                                   + " from " + hex(m));
            }
        } else if (d.status < DnsMessage.ANSWER || d.status > DnsMessage.NOT_AN_ANSWER) {
            failures++;
            System.out.println("dns fuzz: FAIL " + what + ": status " + d.status);
        }
    }

    static boolean occurs(byte[] m, int length, int a) {
        for (int i = 12; i + 4 <= length; i++)
            if (((m[i] & 255) << 24 | (m[i + 1] & 255) << 16 | (m[i + 2] & 255) << 8 | (m[i + 3] & 255)) == a)
                return true;
        return false;
    }

    /** The reply with bytes changed: read without an exception, its answer sane. */
    static void mutate(byte[] wire) {
        byte[] m = (byte[]) wire.clone();
        int changes = 1 + r.nextInt(4);
        for (int i = 0; i < changes; i++) {
            int at = r.nextInt(m.length);
            switch (r.nextInt(4)) {
            case 0:
                m[at] ^= (byte) (1 << r.nextInt(8));
                break;
            case 1:
                m[at] = (byte) 0xC0; // a pointer
                if (at + 1 < m.length) m[at + 1] = (byte) r.nextInt(m.length);
                break;
            case 2:
                m[at] = (byte) r.nextInt(256);
                break;
            default:
                m[at] = (byte) (r.nextInt(2) == 0 ? 0 : 63);
                break;
            }
        }
        cases++;
        try {
            DnsMessage d = DnsMessage.parse(m, m.length, (m[0] & 255) << 8 | (m[1] & 255), "x");
            sane(d, m, m.length, "changed reply");
            // The question's name as the reply holds it, when it can be read plainly.
            StringBuffer q = new StringBuffer();
            int p = 12;
            while (p < m.length && m[p] > 0 && m[p] < 64 && p + 1 + m[p] <= m.length) {
                if (q.length() > 0) q.append('.');
                for (int i = 0; i < m[p]; i++)
                    q.append((char) (m[p + 1 + i] & 255));
                p += 1 + m[p];
            }
            if (q.length() > 0) {
                d = DnsMessage.parse(m, m.length, (m[0] & 255) << 8 | (m[1] & 255), q.toString());
                sane(d, m, m.length, "changed reply");
            }
        } catch (Throwable e) {
            failures++;
            System.out.println("dns fuzz: FAIL raised " + e + " on " + hex(m));
        }
    }

    public static void main(String[] args) {
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 2000;
        r = new Random(args.length > 1 ? Long.parseLong(args[1]) : 113);
        for (int i = 0; i < rounds; i++) {
            byte[] wire = round();
            for (int k = 0; k < 4; k++)
                mutate(wire);
        }
        if (failures == 0) System.out.println("dns fuzz: all " + cases + " cases passed");
    }
}
