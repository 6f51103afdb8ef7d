import com.veltra.core.FastCopy;
import com.veltra.core.NvStore;
import com.veltra.core.TextOrder;

/**
 * The typed copies against System.arraycopy (every width, overlaps both ways, every bounds error
 * leaving the destination untouched, store checks), the text order, and the NV store's argument
 * checks (this handset has no NV page under jrun, so every key reads as absent).
 */
public class CopyOrderTest {
    // {source position, destination position, length}; the arrays have 6 elements.
    static final int[][] CASES = {
        { 0, 1, 3 }, { 1, 0, 3 }, { 0, 0, 6 }, { 6, 6, 0 }, { 2, 2, 4 }, { 5, 0, 1 }, { 0, 5, 1 }, { 3, 1, 2 },
        { -1, 0, 1 }, { 0, -1, 1 }, { 0, 0, -1 }, { 4, 0, 3 }, { 0, 4, 3 }, { 7, 0, 0 }, { 0, 7, 0 },
        { 0, 0, 7 }, { Integer.MAX_VALUE, 0, 1 }, { 1, 1, Integer.MAX_VALUE } };

    static String name(Throwable t) { return t == null ? "none" : t.getClass().getName(); }

    static String text(Object a) {
        StringBuffer b = new StringBuffer();
        int n = java.lang.reflect.Array.getLength(a);
        for (int i = 0; i < n; i++) b.append(java.lang.reflect.Array.get(a, i)).append(',');
        return b.toString();
    }

    static Object fresh(int kind) {
        switch (kind) {
        case 0: return new byte[] { 1, 2, 3, 4, 5, -6 };
        case 1: return new boolean[] { true, false, true, true, false, false };
        case 2: return new char[] { 'a', 'b', 'c', '\uFFFF', 'e', 'f' };
        case 3: return new short[] { 1, -2, 3, 4, 5, 32767 };
        case 4: return new int[] { 1, 2, 3, 4, 5, -1 };
        case 5: return new float[] { 1.5f, 2, 3, 4, 5, -0.0f };
        case 6: return new long[] { 1, 2, 3, 4, 5, Long.MIN_VALUE };
        case 7: return new double[] { 1.5, 2, 3, 4, 5, Double.MAX_VALUE };
        default: return new Object[] { "a", "b", new Integer(3), null, "e", "f" };
        }
    }

    static void fast(int kind, Object s, int sp, Object d, int dp, int n) {
        switch (kind) {
        case 0: FastCopy.copyBytes((byte[]) s, sp, (byte[]) d, dp, n); break;
        case 1: FastCopy.copyBooleans((boolean[]) s, sp, (boolean[]) d, dp, n); break;
        case 2: FastCopy.copyChars((char[]) s, sp, (char[]) d, dp, n); break;
        case 3: FastCopy.copyShorts((short[]) s, sp, (short[]) d, dp, n); break;
        case 4: FastCopy.copyInts((int[]) s, sp, (int[]) d, dp, n); break;
        case 5: FastCopy.copyFloats((float[]) s, sp, (float[]) d, dp, n); break;
        case 6: FastCopy.copyLongs((long[]) s, sp, (long[]) d, dp, n); break;
        case 7: FastCopy.copyDoubles((double[]) s, sp, (double[]) d, dp, n); break;
        default: FastCopy.copyObjects((Object[]) s, sp, (Object[]) d, dp, n); break;
        }
    }

    // One case both ways: within one array and between two; ours against System.arraycopy.
    static void compare(int kind, int[] c, boolean same) {
        Object mine = fresh(kind), theirs = fresh(kind);
        Object mineTo = same ? mine : fresh(kind), theirsTo = same ? theirs : fresh(kind);
        if (!same) {
            reverse(mineTo);
            reverse(theirsTo);
        }
        Throwable a = null, b = null;
        try { fast(kind, mine, c[0], mineTo, c[1], c[2]); } catch (Throwable t) { a = t; }
        try { System.arraycopy(theirs, c[0], theirsTo, c[1], c[2]); } catch (Throwable t) { b = t; }
        String what = "kind " + kind + " " + c[0] + "," + c[1] + "," + c[2] + (same ? " same" : " two");
        Check.eq(what + " exception", name(a), name(b));
        Check.eq(what + " destination", text(mineTo), text(theirsTo));
        Check.eq(what + " source", text(mine), text(theirs));
    }

    static void reverse(Object a) {
        int n = java.lang.reflect.Array.getLength(a);
        for (int i = 0; i < n / 2; i++) {
            Object x = java.lang.reflect.Array.get(a, i);
            java.lang.reflect.Array.set(a, i, java.lang.reflect.Array.get(a, n - 1 - i));
            java.lang.reflect.Array.set(a, n - 1 - i, x);
        }
    }

    static void copies() {
        for (int kind = 0; kind <= 8; kind++)
            for (int i = 0; i < CASES.length; i++) {
                compare(kind, CASES[i], true);
                compare(kind, CASES[i], false);
            }
        int[] one = { 1, 2, 3, 4 };
        FastCopy.copyInts(one, 0, one, 1, 3);
        Check.eq("overlap up", text(one), "1,1,2,3,");
        Throwable t = null;
        try { FastCopy.copyInts(null, 0, one, 0, 0); } catch (Throwable e) { t = e; }
        Check.raised("null source", t, "java.lang.NullPointerException", null);
        t = null;
        try { FastCopy.copyLongs(new long[1], 0, null, 0, 0); } catch (Throwable e) { t = e; }
        Check.raised("null destination", t, "java.lang.NullPointerException", null);
        t = null;
        try { FastCopy.copyBytes(new byte[2], 1, new byte[2], 0, 2); } catch (Throwable e) { t = e; }
        Check.raised("bounds", t, "java.lang.ArrayIndexOutOfBoundsException", null);
        // Object copies: every element fits an Object array; the first misfit ends the copy.
        String[] names = { "x", "y", null };
        Object[] all = new Object[3];
        FastCopy.copyObjects(names, 0, all, 0, 3);
        Check.eq("strings into objects", text(all), "x,y,null,");
        Object[] mixed = { "p", null, new Integer(1), "q" };
        String[] into = { "0", "1", "2", "3" };
        t = null;
        try { FastCopy.copyObjects(mixed, 0, into, 0, 4); } catch (Throwable e) { t = e; }
        Check.raised("store check", t, "java.lang.ArrayStoreException", null);
        Check.eq("copied up to the misfit", text(into), "p,null,2,3,");
        CharSequence[] seqs = new CharSequence[2];
        FastCopy.copyObjects(new Object[] { "s", new StringBuffer("b") }, 0, seqs, 0, 2);
        Check.eq("interface element type", text(seqs), "s,b,");
    }

    static void order() {
        TextOrder o = new TextOrder();
        String s = "same";
        Check.eq("same object", o.compare(s, s), 0);
        Check.eq("both null", o.compare((String) null, (String) null), 0);
        Check.eq("B against a", o.compare("B", "a"), 1);
        Check.eq("a after U+4E00", o.compare("a", "\u4e00") > 0, true);
        Check.eq("ab against abc", o.compare("ab", "abc"), -1);
        Check.eq("case blind", o.compare("HeLLo", "hello"), 0);
        Check.eq("U+00E9 against U+0100", o.compare("\u00e9", "\u0100"), (0xFF00 | 0xe9) - 0x101);
        Check.eq("offsets of substrings", o.compare("xxabc".substring(2), "ABD"), 'c' - 'd');
        Throwable t = null;
        int r = 0;
        try { r = o.compare("a", (String) null); } catch (Throwable e) { t = e; }
        Check.raised("null", t, "java.lang.NullPointerException", null);
        String[] list = { "b", "\u4e00", "A", "c" };
        java.util.Arrays.sort(list, o);
        Check.eq("sorted", list[0] + list[1] + list[2] + list[3], "\u4e00Abc");
    }

    static void nv() {
        Check.same("absent under jrun", NvStore.get("key"), null);
        Object[][] bad = {
            { null, new byte[6], "java.lang.NullPointerException", "key is null" },
            { "k", null, "java.lang.NullPointerException", "value is null" },
            { "abcdefghijklmno", new byte[6], "java.lang.IllegalArgumentException", "Key longer than MAX_NAME_LENGTH" },
            { "abcdefghijklmn", new byte[6], "java.lang.IllegalArgumentException", "Key longer than MAX_NAME_LENGTH" },
            { "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", new byte[6], "java.lang.IllegalArgumentException", "Key longer than MAX_NAME_LENGTH" },
            { "k", new byte[5], "java.lang.IllegalArgumentException", "Value length != VALUE_LENGTH" },
            { "k", new byte[7], "java.lang.IllegalArgumentException", "Value length != VALUE_LENGTH" } };
        for (int i = 0; i < bad.length; i++) {
            Throwable t = null;
            try { NvStore.set((String) bad[i][0], (byte[]) bad[i][1]); } catch (Throwable e) { t = e; }
            Check.raised("set " + i, t, (String) bad[i][2], (String) bad[i][3]);
        }
        String[] badKeys = { null, "abcdefghijklmn", "\u4e00\u4e00\u4e00\u4e00\u4e00" };
        for (int i = 0; i < badKeys.length; i++) {
            Throwable t = null;
            try { NvStore.get(badKeys[i]); } catch (Throwable e) { t = e; }
            Check.raised("get " + i, t, i == 0 ? "java.lang.NullPointerException" : "java.lang.IllegalArgumentException",
                         i == 0 ? "key is null" : "Key longer than MAX_NAME_LENGTH");
        }
        NvStore.set("abcdefghijklm", new byte[6]);
        Check.same("13 bytes accepted (no page)", NvStore.get("abcdefghijklm"), null);
    }

    public static void main(String[] args) {
        copies();
        order();
        nv();
        Check.done();
    }
}
