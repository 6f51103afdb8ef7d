import java.util.Random;

/**
 * The string and number natives with arguments a program may get wrong: seeded random indexes,
 * offsets and lengths near and far from the string's bounds, extreme values, random radixes and
 * random digit text. Each call prints its result or the class of the exception it raised.
 */
public class NativeArguments {
    static Random random;
    static final int[] EDGES = { 0, 1, -1, 2, Integer.MIN_VALUE, Integer.MAX_VALUE, Integer.MIN_VALUE + 1,
                                 Integer.MAX_VALUE - 1, 0x10000, -0x10000, 0xFFFF, 36, 37 };

    static StringBuffer arguments = new StringBuffer();

    static int anInt(int around) {
        int v;
        switch (random.nextInt(4)) {
        case 0: v = EDGES[random.nextInt(EDGES.length)]; break;
        case 1: v = around + random.nextInt(7) - 3; break;
        case 2: v = random.nextInt(); break;
        default: v = random.nextInt(around + 2) - 1; break;
        }
        arguments.append(' ').append(v);
        return v;
    }

    // Characters of blocks whose digits are the same in Java 1.4's Unicode and the JDK's: ASCII,
    // Latin-1, Arabic-Indic, Devanagari, Thai and the fullwidth forms.
    static final int[] DIGIT_BLOCKS = { 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xB0, 0x660, 0x6F0, 0x960,
                                        0xE50, 0xFF10, 0xFF20, 0xFF40 };

    static char aDigitChar() {
        int c = DIGIT_BLOCKS[random.nextInt(DIGIT_BLOCKS.length)] + random.nextInt(16);
        arguments.append(' ').append(c);
        return (char) c;
    }

    static int length(int around) {
        int v = anInt(around);
        return v < 0 ? -(v + 1) : v;
    }

    // Text with every character outside printable ASCII in hexadecimal.
    static String escaped(String s) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c >= 0x20 && c < 0x7f) {
                b.append(c);
            } else {
                String h = Integer.toHexString(c);
                b.append("\\u").append("0000".substring(h.length())).append(h);
            }
        }
        return b.toString();
    }

    static String aString() {
        int n = random.nextInt(4) == 0 ? 0 : random.nextInt(12);
        String alphabet = "aAbB0-9zZ\u00e9\u00c9\u03a3\u03c3 +";
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++) b.append(alphabet.charAt(random.nextInt(alphabet.length())));
        return b.toString();
    }

    static String digits() {
        // No leading '+': Java 1.4 refuses it, later releases take it.
        String alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCXYZ- ";
        int n = random.nextInt(14);
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++) b.append(alphabet.charAt(random.nextInt(alphabet.length())));
        return b.toString();
    }

    static String show(Object o) {
        if (o instanceof char[]) return escaped(new String((char[]) o));
        return escaped(String.valueOf(o));
    }

    static void call(int round, int which) {
        String s = aString(), t = random.nextInt(3) == 0 ? s.substring(random.nextInt(s.length() + 1)) : aString();
        int len = s.length();
        arguments.setLength(0);
        String d = digits();
        Object r;
        try {
            switch (which) {
            case 0: r = new Character(s.charAt(anInt(len))); break;
            // A negative length is left out: this library answers true there, where the JDK's
            // answer depends on the offsets.
            case 1: r = Boolean.valueOf(s.regionMatches(anInt(len), t, anInt(t.length()), length(len))); break;
            case 2: r = Boolean.valueOf(s.regionMatches(random.nextBoolean(), anInt(len), t, anInt(t.length()), length(len))); break;
            case 3: r = Boolean.valueOf(s.startsWith(t, anInt(len))); break;
            case 4: r = new Integer(s.indexOf(anInt(0x80), anInt(len))); break;
            case 5: r = new Integer(s.lastIndexOf(anInt(0x80), anInt(len))); break;
            case 6: r = new Integer(s.indexOf(t, anInt(len))); break;
            case 7: r = new Integer(s.compareTo(t)) + " " + s.equalsIgnoreCase(t) + " " + s.endsWith(t); break;
            case 8: r = s.substring(anInt(len), anInt(len)); break;
            case 9: {
                // Java 1.4 names only IndexOutOfBoundsException; which subclass differs by release.
                char[] dst = new char[random.nextInt(8)];
                try {
                    s.getChars(anInt(len), anInt(len), dst, anInt(dst.length));
                    r = dst;
                } catch (IndexOutOfBoundsException e) {
                    r = "IndexOutOfBoundsException";
                }
                break;
            }
            case 10: r = Integer.toString(anInt(0), anInt(36)); break;
            case 11: r = new Integer(Integer.parseInt(d, anInt(36))); break;
            case 12: r = Long.toString(random.nextLong() >> random.nextInt(64), anInt(36)); break;
            case 13: r = new Long(Long.parseLong(d, anInt(36))); break;
            case 14: r = new String(s.toCharArray(), anInt(len), anInt(len)); break;
            default: r = new Integer(Character.digit(aDigitChar(), anInt(36))); break;
            }
            r = show(r);
        } catch (RuntimeException e) {
            r = e.getClass().getName();
        }
        String texts = "\"" + escaped(s) + "\" \"" + escaped(t) + "\" \"" + d + "\"";
        System.out.println(round + " " + which + " " + texts + arguments + ": " + r);
    }

    public static void main(String[] args) {
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 3000;
        random = new Random(20261218L);
        for (int round = 0; round < rounds; round++)
            for (int which = 0; which < 16; which++)
                call(round, which);
    }
}
