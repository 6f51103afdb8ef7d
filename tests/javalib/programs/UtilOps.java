import java.io.*;
import java.util.*;

/**
 * The small java.util classes: StringTokenizer, BitSet against a boolean array, IdentityHashMap
 * against a model, WeakHashMap with keys the collector takes, Properties read and written in its
 * escaped line format, Observable and EventObject.
 */
public class UtilOps {
    static int failures = 0;
    static void check(boolean ok, String what) {
        if (!ok && failures++ < 20) System.out.println("MISMATCH " + what);
    }

    public static void main(String[] args) throws Exception {
        tokenizer();
        bitSet();
        identityMap();
        weakMap();
        properties();
        observable();
        randomProperties();
        currencies();
        System.out.println("failures " + failures);
    }

    /** Currencies by code and by country, one object each, their minor units and home symbols. */
    static void currencies() {
        String[] countries = { "US", "DE", "FR", "GB", "JP", "CH", "CA", "SE", "KW", "CL", "IN", "BR", "CM" };
        StringBuffer b = new StringBuffer("currencies");
        for (int i = 0; i < countries.length; i++) {
            Currency c = Currency.getInstance(new Locale("", countries[i]));
            b.append(' ').append(countries[i]).append('=').append(c).append('/').append(c.getDefaultFractionDigits())
             .append(c == Currency.getInstance(c.getCurrencyCode()) ? "" : " (another object)");
        }
        System.out.println(b);
        System.out.println(Currency.getInstance("USD").getSymbol(Locale.US) + " " + Currency.getInstance("EUR").getSymbol(Locale.GERMANY)
                           + " " + Currency.getInstance("GBP").getSymbol(Locale.UK) + " " + Currency.getInstance("XAU").getDefaultFractionDigits());
        String[] bad = { "ABC", "usd", "" };
        for (int i = 0; i < bad.length; i++) {
            try {
                Currency.getInstance(bad[i]);
                System.out.println("accepted " + bad[i]);
            } catch (IllegalArgumentException e) {
                System.out.println("refused '" + bad[i] + "'");
            }
        }
        try {
            Currency.getInstance(new Locale("en", ""));
        } catch (IllegalArgumentException e) {
            System.out.println("no country refused");
        }
    }

    static void tokens(StringTokenizer t) {
        StringBuffer b = new StringBuffer();
        b.append(t.countTokens()).append(':');
        while (t.hasMoreTokens()) b.append('[').append(t.nextToken()).append(']');
        System.out.println(b);
    }

    static void tokenizer() {
        String[] texts = { "", "   ", "a b  c", " lead and trail ", "a,,b;c", ",,", "x" };
        for (int i = 0; i < texts.length; i++) {
            tokens(new StringTokenizer(texts[i]));
            tokens(new StringTokenizer(texts[i], ",; "));
            tokens(new StringTokenizer(texts[i], ",; ", true));
            tokens(new StringTokenizer(texts[i], ""));
        }
        StringTokenizer t = new StringTokenizer("a=1;b=2", ";");
        System.out.println(t.nextToken("=") + " " + t.nextToken() + " " + t.nextToken(";") + " " + t.countTokens());
        t = new StringTokenizer("one two");
        t.nextToken();
        t.nextToken();
        try {
            t.nextToken();
        } catch (NoSuchElementException e) {
            System.out.println("end " + e.getMessage() + " " + t.hasMoreElements());
        }
        try {
            new StringTokenizer(null);
        } catch (NullPointerException e) {
            System.out.println("null text");
        }
        try {
            new StringTokenizer("a b", null).nextToken();
        } catch (NullPointerException e) {
            System.out.println("null delimiters");
        }
    }

    static void bitSet() {
        Random r = new Random(7);
        boolean[] model = new boolean[700];
        BitSet b = new BitSet();
        System.out.println("sizes " + b.size() + " " + new BitSet(0).size() + " " + new BitSet(65).size() + " " + new BitSet(128).size());
        for (int op = 0; op < 4000; op++) {
            int i = r.nextInt(model.length), j = i + r.nextInt(model.length - i);
            switch (r.nextInt(7)) {
            case 0: b.set(i); model[i] = true; break;
            case 1: b.clear(i); model[i] = false; break;
            case 2: b.flip(i); model[i] = !model[i]; break;
            case 3: b.set(i, j); for (int k = i; k < j; k++) model[k] = true; break;
            case 4: b.clear(i, j); for (int k = i; k < j; k++) model[k] = false; break;
            case 5: b.flip(i, j); for (int k = i; k < j; k++) model[k] = !model[k]; break;
            default: {
                BitSet part = b.get(i, j);
                boolean same = true;
                for (int k = i; k < j; k++) same &= part.get(k - i) == model[k];
                check(same && part.length() <= j - i, "get range " + i + " " + j);
            }
            }
            if (op % 500 == 0) System.out.println(b.cardinality() + " " + b.length() + " " + b.hashCode() + " " + b.nextSetBit(i) + " " + b.nextClearBit(i));
        }
        int card = 0, length = 0;
        for (int k = 0; k < model.length; k++) {
            check(b.get(k) == model[k], "bit " + k);
            if (model[k]) { card++; length = k + 1; }
        }
        check(b.cardinality() == card && b.length() == length, "cardinality/length");
        BitSet a = new BitSet(), c = new BitSet();
        a.set(1); a.set(64); a.set(130);
        c.set(64); c.set(200);
        BitSet x = (BitSet) a.clone(); x.and(c); System.out.println("and " + x + " " + a.intersects(c));
        x = (BitSet) a.clone(); x.or(c); System.out.println("or " + x);
        x = (BitSet) a.clone(); x.xor(c); System.out.println("xor " + x);
        x = (BitSet) a.clone(); x.andNot(c); System.out.println("andNot " + x + " " + x.equals(a) + " " + x.isEmpty());
        BitSet grown = new BitSet();
        grown.set(200);
        System.out.println("grown " + grown.size() + " " + grown.length() + " " + grown.get(100000) + " " + grown.nextSetBit(201) + " " + grown.nextClearBit(200));
        BitSet shortSet = new BitSet(10), longSet = new BitSet(1000);
        shortSet.set(3); longSet.set(3);
        System.out.println("equal across sizes " + shortSet.equals(longSet) + " " + (shortSet.hashCode() == longSet.hashCode()));
        int[][] bad = { { -1, 0 }, { 0, -1 }, { 5, 2 } };
        for (int k = 0; k < bad.length; k++) {
            try {
                new BitSet().set(bad[k][0], bad[k][1]);
            } catch (IndexOutOfBoundsException e) {
                System.out.println("range " + e.getMessage());
            }
        }
        try { new BitSet().get(-1); } catch (IndexOutOfBoundsException e) { System.out.println("get " + e.getMessage()); }
        try { new BitSet().flip(-3); } catch (IndexOutOfBoundsException e) { System.out.println("flip " + e.getMessage()); }
        try { new BitSet().nextSetBit(-1); } catch (IndexOutOfBoundsException e) { System.out.println("next " + e.getMessage()); }
        try { new BitSet(-1); } catch (NegativeArraySizeException e) { System.out.println("new " + e.getMessage()); }
    }

    static void identityMap() {
        Random r = new Random(11);
        Integer[] keys = new Integer[60];
        for (int i = 0; i < keys.length; i++) keys[i] = new Integer(i % 20);   // equal pairs, distinct objects
        Object[] model = new Object[keys.length + 1];      // the last slot: the null key
        boolean[] present = new boolean[keys.length + 1];
        IdentityHashMap m = new IdentityHashMap();
        for (int op = 0; op < 5000; op++) {
            int k = r.nextInt(keys.length + 1);
            Object key = k == keys.length ? null : keys[k];
            int kind = r.nextInt(4);
            if (kind <= 1) {
                Object v = new Integer(op);
                Object old = m.put(key, v);
                check(old == (present[k] ? model[k] : null), "put " + k);
                model[k] = v;
                present[k] = true;
            } else if (kind == 2) {
                Object old = m.remove(key);
                check(old == (present[k] ? model[k] : null), "remove " + k);
                present[k] = false;
                model[k] = null;
            } else {
                check(m.get(key) == (present[k] ? model[k] : null) && m.containsKey(key) == present[k], "get " + k);
                check(!m.containsKey(new Integer(3)), "equal key not found");
            }
            if (op % 1000 == 999) {
                // take out the entries with even values through the iterator; the rest must stay whole
                int removed = 0;
                for (Iterator i = m.entrySet().iterator(); i.hasNext();) {
                    Map.Entry e = (Map.Entry) i.next();
                    if (((Integer) e.getValue()).intValue() % 2 == 0) {
                        int idx = e.getKey() == null ? keys.length : indexOf(keys, e.getKey());
                        i.remove();
                        present[idx] = false;
                        model[idx] = null;
                        removed++;
                    }
                }
                int size = 0;
                for (int i = 0; i < present.length; i++) if (present[i]) size++;
                int walked = 0;
                for (Iterator i = m.keySet().iterator(); i.hasNext(); i.next()) walked++;
                check(m.size() == size && walked == size, "size after iterator removal");
                System.out.println("identity " + m.size() + " removed " + removed);
            }
        }
        int size = 0;
        for (int i = 0; i < present.length; i++) if (present[i]) size++;
        check(m.size() == size, "size");
        IdentityHashMap copy = (IdentityHashMap) m.clone();
        check(copy.equals(m) && copy.hashCode() == m.hashCode(), "clone equal");
        HashMap byEquals = new HashMap(m);
        System.out.println("identity vs equals sizes " + m.size() + " " + byEquals.size());
        try {
            for (Iterator i = m.keySet().iterator(); i.hasNext(); i.next()) m.put(new Integer(1), "x");
            System.out.println("no fail-fast");
        } catch (ConcurrentModificationException e) {
            System.out.println("fail-fast");
        }
    }

    static int indexOf(Object[] a, Object o) {
        for (int i = 0; i < a.length; i++) if (a[i] == o) return i;
        return -1;
    }

    static void weakMap() throws Exception {
        WeakHashMap m = new WeakHashMap();
        String[] kept = new String[50];
        for (int i = 0; i < 100; i++) {
            String key = new String("key" + i);
            if (i % 2 == 0) kept[i / 2] = key;
            m.put(key, new Integer(i));
        }
        m.put(null, "null value");
        System.out.println("weak " + m.size() + " " + m.get("key4") + " " + m.get(null) + " " + m.containsKey("key3"));
        Map copy = new HashMap(m);
        copy.remove(null);
        System.out.println("weak order " + new TreeMap(copy).headMap("key2"));
        copy = null;
        // drop the odd keys: after collections the entries go
        int size = m.size();
        for (int round = 0; round < 40 && size > 51; round++) {
            byte[][] garbage = new byte[64][];
            for (int i = 0; i < garbage.length; i++) garbage[i] = new byte[16384];
            System.gc();
            Thread.sleep(50);
            size = m.size();
        }
        System.out.println("weak after collection " + m.size());
        boolean evenKept = true;
        for (int i = 0; i < kept.length; i++) evenKept &= m.get(kept[i]) != null;
        System.out.println("strong keys kept " + evenKept + " " + m.get(null));
        m.remove(kept[0]);
        System.out.println("removed " + m.size() + " " + m.containsKey(kept[0]));
        m.clear();
        System.out.println("cleared " + m.size() + " " + m.isEmpty());
    }

    static void properties() throws IOException {
        String text = "# a comment\n"
            + "! another\n"
            + "   \n"
            + "plain=value\n"
            + "spaced   =   padded value  \n"
            + "colon:x\n"
            + "blank\n"
            + "white space key\\ here = v\n"
            + "esc\\=aped\\:key=\\t\\n\\r\\f\\\\end\n"
            + "unicode=\\u00e9\\u4e2d\\u0041\n"
            + "continued = first \\\n"
            + "    second \\\n"
            + "\tthird\n"
            + "not\\\\\n"
            + "next=line\n"
            + "odd\\\\\\\n"
            + "  tail\n"
            + "crlf=a\r\n"
            + "cr=b\r"
            + "  # not a comment=1\n"
            + "hash#inside=2\n"
            + "last=no newline";
        Properties p = new Properties();
        p.load(new ByteArrayInputStream(text.getBytes("ISO-8859-1")));
        printSorted(p);
        // written and read back: the same table, and the lines equal the JDK's
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        p.setProperty(" lead", " space=and:more#!");
        p.setProperty("ctl", "\u0001\u007f\u00ff\u0100");
        p.store(out, "header line\nsecond# line");
        String stored = new String(out.toByteArray(), "ISO-8859-1");
        String[] lines = split(stored);
        System.out.println("first " + lines[0] + " / " + lines[1] + " / " + lines[2].startsWith("#"));
        String[] body = new String[lines.length - 3];
        System.arraycopy(lines, 3, body, 0, body.length);
        Arrays.sort(body);
        for (int i = 0; i < body.length; i++) System.out.println("stored " + body[i]);
        Properties back = new Properties();
        back.load(new ByteArrayInputStream(out.toByteArray()));
        System.out.println("round trip " + back.equals(p) + " " + back.size());
        Properties defaults = new Properties();
        defaults.setProperty("d", "from defaults");
        defaults.setProperty("plain", "shadowed");
        Properties q = new Properties(defaults);
        q.setProperty("plain", "own");
        System.out.println(q.getProperty("d") + " " + q.getProperty("plain") + " " + q.getProperty("none", "fallback") + " " + q.get("d"));
        List names = Collections.list(q.propertyNames());
        Collections.sort(names);
        System.out.println("names " + names);
        Properties one = new Properties();
        one.setProperty("long", "0123456789012345678901234567890123456789X");
        ByteArrayOutputStream listed = new ByteArrayOutputStream();
        one.list(new PrintStream(listed));
        System.out.print(listed.toString());
        String[] malformed = { "a=\\u12", "a=\\u00g0", "a=\\uXYZW" };
        for (int i = 0; i < malformed.length; i++) {
            try {
                new Properties().load(new ByteArrayInputStream(malformed[i].getBytes("ISO-8859-1")));
                System.out.println("loaded " + malformed[i]);
            } catch (IllegalArgumentException e) {
                System.out.println("malformed " + e.getMessage());
            }
        }
    }

    /** Seeded texts of the characters that matter to the format, read by both libraries alike. */
    static void randomProperties() throws IOException {
        Random r = new Random(21);
        String alphabet = "ab=: \t\f\\\\\\\n\r#!u0Af9\u00e9";
        long digest = 0;
        int refused = 0;
        for (int i = 0; i < 400; i++) {
            StringBuffer b = new StringBuffer();
            int n = r.nextInt(60);
            for (int k = 0; k < n; k++) b.append(alphabet.charAt(r.nextInt(alphabet.length())));
            // ended by an empty line: a backslash continuing into the end of the stream makes an
            // empty key for the JDK here, and nothing for Java 1.4
            b.append("\n\n");
            Properties p = new Properties();
            try {
                p.load(new ByteArrayInputStream(b.toString().getBytes("ISO-8859-1")));
            } catch (IllegalArgumentException e) {
                refused++;
                continue;
            }
            TreeMap t = new TreeMap(p);
            String text = t.toString();
            digest = digest * 31 + text.hashCode();
            if (i % 40 == 0) System.out.println("random " + i + " " + esc(text));
            // what it stores reads back the same
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            p.store(out, null);
            Properties back = new Properties();
            back.load(new ByteArrayInputStream(out.toByteArray()));
            check(back.equals(p), "stored random text " + i);
        }
        System.out.println("random digest " + digest + " refused " + refused);
    }

    static String[] split(String s) {
        ArrayList l = new ArrayList();
        StringTokenizer t = new StringTokenizer(s, "\n");
        while (t.hasMoreTokens()) l.add(t.nextToken());
        return (String[]) l.toArray(new String[l.size()]);
    }

    static void printSorted(Properties p) {
        TreeMap t = new TreeMap(p);
        for (Iterator i = t.entrySet().iterator(); i.hasNext();) {
            Map.Entry e = (Map.Entry) i.next();
            System.out.println("[" + esc((String) e.getKey()) + "]=[" + esc((String) e.getValue()) + "]");
        }
    }

    static String esc(String s) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c < 32 || c > 126) b.append("<").append(Integer.toHexString(c)).append(">");
            else b.append(c);
        }
        return b.toString();
    }

    static class Watched extends Observable {
        void change(Object arg) {
            setChanged();
            notifyObservers(arg);
        }
        void quiet() {
            setChanged();
            clearChanged();
            notifyObservers("silent");
        }
    }

    static void observable() {
        final StringBuffer log = new StringBuffer();
        Watched w = new Watched();
        for (int i = 0; i < 3; i++) {
            final int n = i;
            w.addObserver(new Observer() {
                public void update(Observable o, Object arg) { log.append(n).append(arg).append(' '); }
            });
        }
        w.change("x");
        w.quiet();
        w.notifyObservers("unchanged");
        System.out.println("observers " + w.countObservers() + " " + log + w.hasChanged());
        try {
            w.addObserver(null);
        } catch (NullPointerException e) {
            System.out.println("null observer");
        }
        w.deleteObservers();
        System.out.println("deleted " + w.countObservers());
        EventObject e = new EventObject("src");
        System.out.println(e + " " + e.getSource());
        try {
            new EventObject(null);
        } catch (IllegalArgumentException x) {
            System.out.println("event " + x.getMessage());
        }
    }
}
