/** String and StringBuffer natives: indexes, comparisons, searches, case, hashes and growth. */
public class StringTest {
    static Throwable charAt(String s, int i) {
        try {
            s.charAt(i);
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    static void indexes() {
        String abc = "abc";
        int[] bad = {-1, 3, 4, Integer.MIN_VALUE, Integer.MAX_VALUE};
        for (int i = 0; i < bad.length; i++)
            Check.raised("charAt(" + bad[i] + ")", charAt(abc, bad[i]),
                    "java.lang.StringIndexOutOfBoundsException", Integer.toString(bad[i]));
        Check.eq("charAt(2)", abc.charAt(2), 'c');
        // a String over part of a shared array counts from its own offset
        String inner = "xxabcxx".substring(2, 5);
        Check.eq("substring charAt(0)", inner.charAt(0), 'a');
        Check.raised("substring charAt(3)", charAt(inner, 3), "java.lang.StringIndexOutOfBoundsException", "3");
    }

    static Throwable compare(String s, Object o) {
        try {
            s.compareTo(o);
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    static void comparisons() {
        Object[][] cases = {{"abc", "abd", new Integer(-1)}, {"ab", "abc", new Integer(-1)},
                            {"b", "a", new Integer(1)}, {"", "", new Integer(0)},
                            {"a\uffff", "a\u0001", new Integer(0xfffe)}, {"abc", "", new Integer(3)}};
        for (int i = 0; i < cases.length; i++) {
            String a = (String) cases[i][0], b = (String) cases[i][1];
            int want = ((Integer) cases[i][2]).intValue();
            Check.eq("compareTo " + i, a.compareTo(b), want);
            Check.eq("compareTo(Object) " + i, a.compareTo((Object) b), want);
        }
        String s = "same";
        Check.eq("compareTo itself", s.compareTo(s), 0);
        Check.raised("compareTo(null String)", compare(s, null), "java.lang.NullPointerException", null);
        Check.raised("compareTo(plain Object)", compare(s, new Object()), "java.lang.ClassCastException", null);
        Check.raised("compareTo(char[])", compare(s, new char[] {'s'}), "java.lang.ClassCastException", null);
        Check.eq("equals char[] abc", "abc".equals(new char[] {'a', 'b', 'c'}), false);
        Check.eq("equals StringBuffer", "abc".equals(new StringBuffer("abc")), false);
        Check.eq("equals null", "abc".equals(null), false);
        Check.eq("equals equal text", "abc".equals("xabcx".substring(1, 4)), true);
        Check.eq("equals longer", "abc".equals("abcd"), false);
        Check.eq("equalsIgnoreCase titlecase pair", "\u01c5".equalsIgnoreCase("\u01c6"), true);
        Check.eq("equalsIgnoreCase ASCII", "HeLLo".equalsIgnoreCase("hello"), true);
        Check.eq("equalsIgnoreCase lengths", "a".equalsIgnoreCase("aa"), false);
        Check.eq("equalsIgnoreCase null", "a".equalsIgnoreCase(null), false);
        Check.eq("equalsIgnoreCase Kelvin", "\u212a".equalsIgnoreCase("k"), true);
        Check.eq("equalsIgnoreCase differs", "abc".equalsIgnoreCase("abd"), false);
    }

    static void regions() {
        String abc = "abc";
        Check.eq("negative length", abc.regionMatches(0, "x", 5, -1), true);
        Check.eq("empty region", abc.regionMatches(0, abc, 0, 0), true);
        Check.eq("negative offset", abc.regionMatches(-1, abc, 0, 1), false);
        Check.eq("past the end", abc.regionMatches(2, abc, 0, 2), false);
        Check.eq("other past the end", abc.regionMatches(0, "ab", 1, 2), false);
        Check.eq("huge offset", abc.regionMatches(0x40000000, abc, 0, 0), false);
        Check.eq("huge negative length", abc.regionMatches(0, abc, 0, Integer.MIN_VALUE), true);
        Check.eq("match", "xxabc".regionMatches(2, "abcd", 0, 3), true);
        Check.eq("mismatch", "xxabc".regionMatches(2, "abd", 0, 3), false);
        Check.eq("ignore case", "xxABC".regionMatches(true, 2, "abc", 0, 3), true);
        Check.eq("case counts", "xxABC".regionMatches(false, 2, "abc", 0, 3), false);
        Throwable t = null;
        try {
            abc.regionMatches(0, null, 0, 1);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("null other", t, "java.lang.NullPointerException", null);
        Check.eq("startsWith", abc.startsWith("ab"), true);
        Check.eq("startsWith longer", abc.startsWith("abcd"), false);
        Check.eq("startsWith at 1", abc.startsWith("bc", 1), true);
        Check.eq("startsWith at -1", abc.startsWith("a", -1), false);
        Check.eq("startsWith empty at end", abc.startsWith("", 3), true);
        Check.eq("startsWith empty past end", abc.startsWith("", 4), false);
        Check.eq("endsWith", abc.endsWith("bc"), true);
        Check.eq("endsWith longer", abc.endsWith("xabc"), false);
        Check.eq("endsWith empty", abc.endsWith(""), true);
        t = null;
        try {
            abc.endsWith(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("endsWith(null)", t, "java.lang.NullPointerException", null);
    }

    static void searches() {
        String hello = "hello";
        Check.eq("empty from 9", hello.indexOf("", 9), 5);
        Check.eq("empty from 2", hello.indexOf("", 2), 2);
        Check.eq("lo from -3", hello.indexOf("lo", -3), 3);
        Check.eq("l last from 99", hello.lastIndexOf('l', 99), 3);
        Check.eq("l last from -1", hello.lastIndexOf('l', -1), -1);
        Check.eq("l last", hello.lastIndexOf('l'), 3);
        Check.eq("l", hello.indexOf('l'), 2);
        Check.eq("l from 3", hello.indexOf('l', 3), 3);
        Check.eq("l from -5", hello.indexOf('l', -5), 2);
        Check.eq("l from 5", hello.indexOf('l', 5), -1);
        Check.eq("not found", hello.indexOf("lox"), -1);
        Check.eq("at the end", hello.indexOf("llo"), 2);
        Check.eq("longer than the text", hello.indexOf("hello!"), -1);
        Check.eq("repeated start", "aaab".indexOf("aab"), 1);
        Check.eq("char above 0xFFFF", hello.indexOf(0x10068), -1);
        Check.eq("char above 0xFFFF last", hello.lastIndexOf(0x1006c), -1);
        Check.eq("negative char", "\uffff".indexOf(-1), -1);
        Check.eq("U+FFFF", "a\uffff".indexOf(0xffff), 1);
        Check.eq("in a substring", "xxhello".substring(2).indexOf("lo"), 3);
        Throwable t = null;
        try {
            hello.indexOf((String) null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("indexOf(null)", t, "java.lang.NullPointerException", null);
    }

    static void cases() {
        String mixed = "Hello W\u00d6rld \u0130\u212a";
        Check.eq("toUpperCase", mixed.toUpperCase(), "HELLO W\u00d6RLD \u0130\u212a");
        Check.eq("toLowerCase", mixed.toLowerCase(), "hello w\u00f6rld ik");
        String lower = "nothing to raise".toUpperCase();
        Check.eq("upper", lower, "NOTHING TO RAISE");
        String unchanged = "already lower";
        Check.same("unchanged text is the same String", unchanged.toLowerCase(), unchanged);
        String sub = "XXabcXX".substring(2, 5);
        Check.eq("case of a substring", sub.toUpperCase(), "ABC");
        Check.eq("micro sign", "\u00b5".toUpperCase(), "\u039c");
        Check.eq("sharp s stays", "\u00df".toUpperCase(), "\u00df");
    }

    static void hashes() {
        Check.eq("hash of empty", "".hashCode(), 0);
        Check.eq("hash of a", "a".hashCode(), 97);
        Check.eq("hash of abc", "abc".hashCode(), 96354);
        String longer = "the quick brown fox jumps over the lazy dog";
        int h = 0;
        for (int i = 0; i < longer.length(); i++) h = 31 * h + longer.charAt(i);
        Check.eq("hash wraps", longer.hashCode(), h);
        Check.eq("hash of a substring", "xxabc".substring(2).hashCode(), 96354);
        Check.eq("hash cached", longer.hashCode(), h);
        char[] chars = "text".toCharArray();
        Check.eq("toCharArray", new String(chars), "text");
        chars[0] = 'n';
        Check.eq("toCharArray copies", "text".charAt(0), 't');
        Check.eq("toCharArray of a substring", new String("xtextx".substring(1, 5).toCharArray()), "text");
        String a = new String(new char[] {'i', 'n'});
        String b = new String(new char[] {'i', 'n'});
        Check.eq("two Strings", a != b, true);
        Check.same("interned", a.intern(), b.intern());
        Check.same("literal interned", "in".intern(), a.intern());
    }

    static void buffers() {
        StringBuffer sb = new StringBuffer();
        Check.eq("default capacity", sb.capacity(), 16);
        sb.append("0123456789012345678901234567890123456789");
        Check.eq("40 chars into 16", sb.capacity(), 40);
        sb = new StringBuffer();
        sb.append("01234567890123456789");
        Check.eq("20 chars into 16", sb.capacity(), 34);
        sb = new StringBuffer();
        sb.append((String) null);
        Check.eq("null String", sb.toString(), "null");
        Throwable t = null;
        try {
            sb.append((char[]) null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("null char[]", t, "java.lang.NullPointerException", null);
        Check.eq("nothing appended for null char[]", sb.toString(), "null");
        sb = new StringBuffer("ab");
        String s = sb.toString();
        sb.append("cd");
        sb.append('e');
        Check.eq("String made before appends", s, "ab");
        Check.eq("the buffer", sb.toString(), "abcde");
        String t2 = sb.toString();
        sb.setCharAt(0, 'X');
        sb.setLength(2);
        sb.append("yz");
        sb.reverse();
        Check.eq("String made before changes", t2, "abcde");
        Check.eq("changed buffer", sb.toString(), "zybX");
        sb = new StringBuffer(0);
        sb.append('q');
        Check.eq("growth from 0", sb.capacity(), 2);
        sb.ensureCapacity(1);
        Check.eq("ensureCapacity below", sb.capacity(), 2);
        sb.ensureCapacity(3);
        Check.eq("ensureCapacity doubles", sb.capacity(), 6);
        sb.ensureCapacity(100);
        Check.eq("ensureCapacity to the minimum", sb.capacity(), 100);
        sb.ensureCapacity(-5);
        Check.eq("ensureCapacity negative", sb.capacity(), 100);
        t = null;
        try {
            sb.ensureCapacity(Integer.MAX_VALUE);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("huge capacity", t, "java.lang.OutOfMemoryError", null);
        Check.eq("buffer kept after a failed growth", sb.toString() + sb.capacity(), "q100");
        sb.append(new char[] {'r', 's'});
        Check.eq("char[] append", sb.toString(), "qrs");
        StringBuffer self = new StringBuffer("ab");
        self.append(self.toString()).append(self.toString());
        Check.eq("append of its own text", self.toString(), "abababab");
    }

    public static void main(String[] args) {
        indexes();
        comparisons();
        regions();
        searches();
        cases();
        hashes();
        buffers();
        Check.done();
    }
}
