import com.veltra.net.DnsMessage;
import java.io.ByteArrayOutputStream;
import java.util.Random;

/**
 * The resolver's reading of DNS answers, under jrun: a table of well-formed and malformed
 * replies with the outcome each must have, the query's bytes, and seeded mutations (flipped
 * bytes, cuts, random counts and pointers) of the table's replies, each of which must give one
 * of the outcomes without an exception and never an address the reply does not hold. Prints
 * "dns: FAIL ..." for each fault and "dns: all N cases passed" at the end.
 */
public class DnsAnswers {
    static int failures, cases;

    /** A message written field by field. */
    static final class M {
        final ByteArrayOutputStream out = new ByteArrayOutputStream();

        M u16(int v) {
            out.write(v >> 8);
            out.write(v);
            return this;
        }

        M u32(int v) {
            return u16(v >>> 16).u16(v & 0xFFFF);
        }

        M header(int id, int flags, int qd, int an) {
            return u16(id).u16(flags).u16(qd).u16(an).u16(0).u16(0);
        }

        M label(String s) {
            out.write(s.length());
            for (int i = 0; i < s.length(); i++)
                out.write(s.charAt(i));
            return this;
        }

        /** The name's labels and the root. */
        M name(String s) {
            int from = 0;
            for (int dot; (dot = s.indexOf('.', from)) >= 0; from = dot + 1)
                label(s.substring(from, dot));
            label(s.substring(from));
            out.write(0);
            return this;
        }

        M ptr(int at) {
            return u16(0xC000 | at);
        }

        M question(String name, int type, int klass) {
            return name(name).u16(type).u16(klass);
        }

        /** A record's fixed part after its owner. */
        M rr(int type, int klass, int ttl, int size) {
            return u16(type).u16(klass).u32(ttl).u16(size);
        }

        M a(int address) {
            return rr(1, 1, 300, 4).u32(address);
        }

        M raw(int b) {
            out.write(b);
            return this;
        }

        byte[] bytes() {
            return out.toByteArray();
        }
    }

    static final int ID = 0x5A17;
    static final int REPLY = 0x8180; // QR, RD, RA, NOERROR
    static final int Q = 12;         // where the question's name starts

    static M reply(String name, int an) {
        return new M().header(ID, REPLY, 1, an).question(name, 1, 1);
    }

    static String outcome(DnsMessage d) {
        String[] names = {"answer", "no-name", "no-address", "server-failed", "not-an-answer"};
        StringBuffer b = new StringBuffer(names[d.status]);
        if (d.addresses != null) {
            for (int i = 0; i < d.addresses.length; i++)
                b.append(i == 0 ? " " : ",").append(dotted(d.addresses[i]));
            b.append(" ttl ").append(d.ttl);
        }
        return b.toString();
    }

    static String dotted(int a) {
        return (a >>> 24) + "." + (a >>> 16 & 255) + "." + (a >>> 8 & 255) + "." + (a & 255);
    }

    static void check(String what, byte[] m, String name, String want) {
        cases++;
        String got = outcome(DnsMessage.parse(m, m.length, ID, name));
        if (!got.equals(want)) {
            failures++;
            System.out.println("dns: FAIL " + what + ": " + got + ", wanted " + want);
        }
    }

    static void checkHex(String what, String hex, String name, String want) {
        byte[] m = new byte[hex.length() / 2];
        for (int i = 0; i < m.length; i++)
            m[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
        cases++;
        String got = outcome(DnsMessage.parse(m, m.length, 0x1234, name));
        if (!got.equals(want)) {
            failures++;
            System.out.println("dns: FAIL " + what + ": " + got + ", wanted " + want);
        }
    }

    static void table() {
        check("one address", reply("one.test", 1).ptr(Q).a(0x0A010203).bytes(), "one.test",
              "answer 10.1.2.3 ttl 300");
        check("question in other case", reply("ONE.Test", 1).ptr(Q).a(0x0A010203).bytes(), "one.test",
              "answer 10.1.2.3 ttl 300");
        check("two addresses, the smaller ttl",
              reply("two.test", 2).ptr(Q).a(0x0A000001).ptr(Q).rr(1, 1, 60, 4).u32(0x0A000002).bytes(),
              "two.test", "answer 10.0.0.1,10.0.0.2 ttl 60");
        // alias.test CNAME real.test (the target written as "real" and a pointer to "test").
        byte[] chain = reply("alias.test", 2).ptr(Q).rr(5, 1, 100, 7).label("real").ptr(Q + 6)
                           .u16(0xC000 | 40).a(0xC0A80001).bytes();
        check("alias to a compressed target", chain, "alias.test", "answer 192.168.0.1 ttl 100");
        check("alias without the target's address",
              reply("alias.test", 1).ptr(Q).rr(5, 1, 100, 7).label("real").ptr(Q + 6).bytes(), "alias.test",
              "no-address");
        check("address of another name only",
              reply("one.test", 1).name("other.test").a(0x01020304).bytes(), "one.test", "no-address");
        check("an address of class CH", reply("one.test", 1).ptr(Q).rr(1, 3, 300, 4).u32(1).bytes(), "one.test",
              "no-address");
        check("no such name", new M().header(ID, 0x8183, 1, 0).question("gone.test", 1, 1).bytes(), "gone.test",
              "no-name");
        check("server failure", new M().header(ID, 0x8182, 1, 0).question("one.test", 1, 1).bytes(), "one.test",
              "server-failed");
        check("refused", new M().header(ID, 0x8185, 1, 0).question("one.test", 1, 1).bytes(), "one.test",
              "server-failed");
        check("cut reply without addresses", new M().header(ID, 0x8380, 1, 0).question("one.test", 1, 1).bytes(),
              "one.test", "server-failed");
        check("ttl with the top bit", reply("one.test", 1).ptr(Q).rr(1, 1, 0x80000000, 4).u32(7).bytes(),
              "one.test", "answer 0.0.0.7 ttl 0");
        M many = reply("many.test", 17);
        for (int i = 1; i <= 17; i++)
            many.ptr(Q).a(0x0A000000 + i);
        check("17 addresses, 16 kept", many.bytes(), "many.test",
              "answer 10.0.0.1,10.0.0.2,10.0.0.3,10.0.0.4,10.0.0.5,10.0.0.6,10.0.0.7,10.0.0.8,10.0.0.9,"
                  + "10.0.0.10,10.0.0.11,10.0.0.12,10.0.0.13,10.0.0.14,10.0.0.15,10.0.0.16 ttl 300");
        // a.test CNAME b.test, b.test CNAME a.test: the chain is cut, never followed for ever.
        byte[] loop = reply("a.test", 2).ptr(Q).rr(5, 1, 9, 4).label("b").ptr(Q + 2)
                          .u16(0xC000 | 36).rr(5, 1, 9, 2).ptr(Q).bytes();
        check("alias loop", loop, "a.test", "server-failed");

        // Not the answer to this query: ignored.
        check("another id", new M().header(ID + 1, REPLY, 1, 1).question("one.test", 1, 1).ptr(Q).a(1).bytes(),
              "one.test", "not-an-answer");
        check("a query, not a reply", new M().header(ID, 0x0100, 1, 1).question("one.test", 1, 1).ptr(Q).a(1).bytes(),
              "one.test", "not-an-answer");
        check("another opcode", new M().header(ID, 0x8980, 1, 1).question("one.test", 1, 1).ptr(Q).a(1).bytes(),
              "one.test", "not-an-answer");
        check("no question", new M().header(ID, REPLY, 0, 1).name("one.test").a(1).bytes(), "one.test",
              "not-an-answer");
        check("two questions", new M().header(ID, REPLY, 2, 0).question("one.test", 1, 1).question("one.test", 1, 1)
                                   .bytes(), "one.test", "not-an-answer");
        check("another name asked", reply("evil.test", 1).ptr(Q).a(1).bytes(), "one.test", "not-an-answer");
        check("a longer name asked", reply("one.test.x", 1).ptr(Q).a(1).bytes(), "one.test", "not-an-answer");
        check("type AAAA asked", new M().header(ID, REPLY, 1, 0).question("one.test", 28, 1).bytes(), "one.test",
              "not-an-answer");
        check("class CH asked", new M().header(ID, REPLY, 1, 0).question("one.test", 1, 3).bytes(), "one.test",
              "not-an-answer");
        check("no such name for another name", new M().header(ID, 0x8183, 1, 0).question("x.test", 1, 1).bytes(),
              "one.test", "not-an-answer");

        // Malformed: ignored, never read past.
        check("header only", new M().header(ID, REPLY, 1, 0).bytes(), "one.test", "not-an-answer");
        check("eleven bytes", new byte[11], "one.test", "not-an-answer");
        check("pointer to itself", new M().header(ID, REPLY, 1, 0).ptr(Q).u16(1).u16(1).bytes(), "one.test",
              "not-an-answer");
        check("two pointers to each other", reply("one.test", 1).ptr(28).ptr(26).a(1).bytes(),
              "one.test", "not-an-answer");
        check("pointer forward", new M().header(ID, REPLY, 1, 0).ptr(Q + 6).u16(1).u16(1).name("one.test").bytes(),
              "one.test", "not-an-answer");
        check("pointer past the end", reply("one.test", 1).ptr(0x3FFF).a(1).bytes(), "one.test", "not-an-answer");
        check("label type 0x40", reply("one.test", 1).raw(0x41).raw('x').raw(0).a(1).bytes(), "one.test",
              "not-an-answer");
        check("label past the end", reply("one.test", 1).raw(40).raw('x').bytes(), "one.test", "not-an-answer");
        M longName = new M().header(ID, REPLY, 1, 0);
        for (int i = 0; i < 5; i++)
            longName.label("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789a");
        check("name over 255 bytes", longName.raw(0).u16(1).u16(1).bytes(), "one.test", "not-an-answer");
        check("record cut in its fixed part", reply("one.test", 1).ptr(Q).u16(1).u16(1).u16(0).bytes(), "one.test",
              "not-an-answer");
        check("data past the end", reply("one.test", 1).ptr(Q).rr(1, 1, 300, 200).u32(1).bytes(), "one.test",
              "not-an-answer");
        check("address of 5 bytes", reply("one.test", 1).ptr(Q).rr(1, 1, 300, 5).u32(1).raw(0).bytes(), "one.test",
              "not-an-answer");
        check("65535 answers claimed", reply("one.test", 65535).ptr(Q).a(1).bytes(), "one.test", "not-an-answer");
        check("alias target past its data",
              reply("alias.test", 1).ptr(Q).rr(5, 1, 100, 3).label("real").ptr(Q + 6).bytes(), "alias.test",
              "not-an-answer");
        // Replies written by dnsmasq (id 0x1234): two addresses, an alias, no such name.
        checkHex("dnsmasq's two addresses", "123485800001000200000000056d756c746904746573740000010001c00c00010001"
                 + "0000025800040a000001c00c000100010000025800040a000002", "multi.test", "answer 10.0.0.1,10.0.0.2 ttl 600");
        checkHex("dnsmasq's alias", "12348580000100020000000005616c69617304746573740000010001c00c0005000100000258"
                 + "000a036f6e65047465737400c028000100010000025800040a010203", "alias.test", "answer 10.1.2.3 ttl 600");
        checkHex("dnsmasq's no such name", "123481830001000000000000076e6f7468696e6704746573740000010001", "nothing.test",
                 "no-name");
        checkHex("dnsmasq's refusal", "123481850001000000000000076e6f7468696e670000010001", "nothing", "server-failed");
        byte[] cut = reply("one.test", 1).ptr(Q).a(0x0A010203).bytes();
        cases++;
        if (DnsMessage.parse(cut, cut.length - 1, ID, "one.test").status != DnsMessage.NOT_AN_ANSWER) {
            failures++;
            System.out.println("dns: FAIL a length short of the array reads past it");
        }
    }

    static String hex(byte[] b) {
        if (b == null) return "null";
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++)
            s.append(Integer.toHexString((b[i] & 255) | 256).substring(1));
        return s.toString();
    }

    static void queries() {
        String[][] table = {
            {"www.example.com", "12340100000100000000000003777777076578616d706c6503636f6d0000010001"},
            {"one.test.", "123401000001000000000000036f6e6504746573740000010001"},
            {"x", "1234010000010000000000000178000001" + "0001"},
            {"", "null"}, {".", "null"}, {"a..b", "null"}, {".a", "null"}, {"a.b..", "null"},
            {"caf\u00e9.test", "null"},
            {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789abc.test", "null"},
        };
        for (int i = 0; i < table.length; i++) {
            cases++;
            String got = hex(DnsMessage.query(0x1234, table[i][0]));
            if (!got.equals(table[i][1])) {
                failures++;
                System.out.println("dns: FAIL query for \"" + table[i][0] + "\": " + got);
            }
        }
        StringBuffer name = new StringBuffer();
        for (int i = 0; i < 3; i++)
            name.append("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.");
        while (name.length() < 253)
            name.append('b');
        String n253 = name.toString();
        cases++;
        if (DnsMessage.query(1, n253) == null || DnsMessage.query(1, n253 + "x") != null) {
            failures++;
            System.out.println("dns: FAIL names of 253 and 254 characters");
        }
    }

    /** Seeded damage to the table's well-formed replies: any outcome, no exception, no made-up address. */
    static void mutations(int rounds) {
        byte[][] seeds = {
            reply("two.test", 2).ptr(Q).a(0x0A000001).ptr(Q).rr(1, 1, 60, 4).u32(0x0A000002).bytes(),
            reply("alias.test", 2).ptr(Q).rr(5, 1, 100, 7).label("real").ptr(Q + 6).u16(0xC000 | 40)
                .a(0xC0A80001).bytes(),
        };
        String[] names = {"two.test", "alias.test"};
        Random r = new Random(90);
        for (int round = 0; round < rounds; round++) {
            int s = round % seeds.length;
            byte[] m = (byte[]) seeds[s].clone();
            int kind = r.nextInt(4);
            int length = m.length;
            if (kind == 0) {
                length = r.nextInt(m.length + 1);
            } else {
                for (int k = 1 + r.nextInt(4); k > 0; k--) {
                    int at = r.nextInt(m.length);
                    if (kind == 1) m[at] ^= (byte) (1 << r.nextInt(8));
                    else if (kind == 2) m[at] = (byte) r.nextInt(256);
                    else if (at + 1 < m.length) { // a pointer anywhere
                        m[at] = (byte) (0xC0 | r.nextInt(64));
                        m[at + 1] = (byte) r.nextInt(256);
                    }
                }
            }
            cases++;
            try {
                DnsMessage d = DnsMessage.parse(m, length, ID, names[s]);
                boolean fine = d.status >= DnsMessage.ANSWER && d.status <= DnsMessage.NOT_AN_ANSWER;
                if (d.status == DnsMessage.ANSWER) {
                    fine &= d.addresses.length >= 1 && d.addresses.length <= 16 && d.ttl >= 0;
                    for (int i = 0; i < d.addresses.length; i++)
                        fine &= occurs(m, length, d.addresses[i]);
                } else {
                    fine &= d.addresses == null;
                }
                if (!fine) {
                    failures++;
                    System.out.println("dns: FAIL mutation " + round + ": " + outcome(d) + " from " + hex(m));
                }
            } catch (RuntimeException e) {
                failures++;
                System.out.println("dns: FAIL mutation " + round + " raised " + e + " on " + hex(m));
            }
        }
    }

    /** Whether the four bytes of the address lie somewhere in the message's first length bytes. */
    static boolean occurs(byte[] m, int length, int a) {
        for (int i = 0; i + 4 <= length; i++)
            if ((m[i] & 255) == a >>> 24 && (m[i + 1] & 255) == (a >>> 16 & 255) && (m[i + 2] & 255) == (a >>> 8 & 255)
                && (m[i + 3] & 255) == (a & 255))
                return true;
        return false;
    }

    public static void main(String[] args) {
        table();
        queries();
        mutations(args.length > 0 ? Integer.parseInt(args[0]) : 20000);
        if (failures == 0) System.out.println("dns: all " + cases + " cases passed");
        else System.out.println("dns: " + failures + " of " + cases + " cases failed");
    }
}
