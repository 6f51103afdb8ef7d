/** Object and System natives: array copies, clones, identity hashes, waits and notifies. */
public class ObjectSystemTest {
    static String ints(int[] a) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < a.length; i++) b.append(i == 0 ? "" : ",").append(a[i]);
        return b.toString();
    }

    static String objects(Object[] a) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < a.length; i++) b.append(i == 0 ? "" : ",").append(a[i]);
        return b.toString();
    }

    static Throwable copy(Object src, int srcPos, Object dst, int dstPos, int n) {
        try {
            System.arraycopy(src, srcPos, dst, dstPos, n);
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    static void arraycopy() {
        int[] a = {1, 2, 3, 4, 5};
        System.arraycopy(a, 0, a, 1, 4);
        Check.eq("overlapping int copy up", ints(a), "1,1,2,3,4");
        a = new int[] {1, 2, 3, 4, 5};
        System.arraycopy(a, 1, a, 0, 4);
        Check.eq("overlapping int copy down", ints(a), "2,3,4,5,5");
        Object[] o = {"1", "2", "3", "4", "5"};
        System.arraycopy(o, 0, o, 1, 4);
        Check.eq("overlapping Object copy up", objects(o), "1,1,2,3,4");
        o = new Object[] {"1", "2", "3", "4", "5"};
        System.arraycopy(o, 1, o, 0, 4);
        Check.eq("overlapping Object copy down", objects(o), "2,3,4,5,5");
        long[] l = {1L << 40, -1, 3};
        long[] l2 = new long[3];
        System.arraycopy(l, 0, l2, 0, 3);
        Check.eq("long copy", l2[0], 1L << 40);
        Check.eq("long copy", l2[1], -1);
        char[] c = "abcdef".toCharArray();
        System.arraycopy(c, 2, c, 3, 3);
        Check.eq("char copy", new String(c), "abccde");

        // checked in order: null, then types, then bounds
        int[] empty = new int[0], empty2 = new int[0];
        Check.eq("empty copy", copy(empty, 0, empty2, 0, 0) == null, true);
        Check.eq("offset equal to length, no elements", copy(a, 5, a, 5, 0) == null, true);
        Object[][] cases = {
            {null, new int[1], "java.lang.NullPointerException"},
            {new int[1], null, "java.lang.NullPointerException"},
            {new int[1], new long[1], "java.lang.ArrayStoreException"},
            {new int[1], new Object[1], "java.lang.ArrayStoreException"},
            {new Object[1], new int[1], "java.lang.ArrayStoreException"},
            {"no array", new int[1], "java.lang.ArrayStoreException"},
            {new int[1], "no array", "java.lang.ArrayStoreException"},
        };
        for (int i = 0; i < cases.length; i++)
            Check.raised("arraycopy case " + i, copy(cases[i][0], 0, cases[i][1], 0, 1),
                    (String) cases[i][2], null);
        Check.raised("null before type", copy(null, -1, "x", 0, 0), "java.lang.NullPointerException", null);
        Check.raised("type before bounds", copy(new int[1], -1, new long[1], 0, 0),
                "java.lang.ArrayStoreException", null);
        int[][] bounds = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 5}, {0, 1, 5}, {6, 0, 0},
                          {0, 6, 0}, {0x40000000, 0, 0}, {0, 0, 0x40000000}, {0x7fffffff, 0, 1},
                          {2, 0, 0x7fffffff}};
        for (int i = 0; i < bounds.length; i++) {
            int[] before = {1, 2, 3, 4, 5};
            int[] b = {1, 2, 3, 4, 5};
            Check.raised("bounds " + i, copy(b, bounds[i][0], b, bounds[i][1], bounds[i][2]),
                    "java.lang.ArrayIndexOutOfBoundsException", null);
            Check.eq("bounds " + i + " leaves the array", ints(b), ints(before));
        }

        // element by element into a narrower array: the copy stops at the first misfit
        Object[] mixed = {"a", "b", new Integer(7), "c"};
        String[] strings = {"w", "x", "y", "z"};
        Check.raised("element misfit", copy(mixed, 0, strings, 0, 4), "java.lang.ArrayStoreException", null);
        Check.eq("copied before the misfit", objects(strings), "a,b,y,z");
        Object[] withNull = {"a", null, "c"};
        String[] s3 = new String[3];
        Check.eq("null elements fit", copy(withNull, 0, s3, 0, 3) == null, true);
        Check.eq("null elements copied", objects(s3), "a,null,c");
        Object[] anyObjects = new Object[4];
        Check.eq("into Object[] unchecked", copy(mixed, 0, anyObjects, 0, 4) == null, true);
        Check.eq("into Object[] copied", objects(anyObjects), "a,b,7,c");
        String[] from = {"p", "q"};
        Object[] to = new Object[2];
        System.arraycopy(from, 0, to, 0, 2);
        Check.eq("String[] to Object[]", objects(to), "p,q");
    }

    static void clones() throws Exception {
        char[] c = {'x', 'y', 'z'};
        char[] d = (char[]) c.clone();
        Check.eq("char clone distinct", c != d, true);
        Check.eq("char clone equal", new String(d), "xyz");
        d[0] = 'q';
        Check.eq("clone does not share", c[0], 'x');
        String[] s = {"a", "b"};
        Object[] t = (Object[]) s.clone();
        Check.eq("reference clone keeps its class", t.getClass() == s.getClass(), true);
        Check.eq("reference clone contents", objects(t), "a,b");
        boolean stored;
        try {
            t[0] = new Integer(1);
            stored = true;
        } catch (ArrayStoreException e) {
            stored = false;
        }
        Check.eq("clone of a String[] refuses an Integer", stored, false);
        long[] l = {5, -6};
        Check.eq("long clone", ((long[]) l.clone())[1], -6);
        double[][] m = {{1.5}, {2.5}};
        double[][] mc = (double[][]) m.clone();
        Check.same("clone is shallow", mc[1], m[1]);
        Cell cell = new Cell(41, "n");
        Cell copy = (Cell) cell.copy();
        Check.eq("instance clone fields", copy.i + copy.s, "41n");
        Check.eq("instance clone distinct", copy != cell, true);
        synchronized (copy) {
            copy.notify(); // the copy has a monitor of its own
        }
        Throwable raised = null;
        try {
            new Uncloneable().copy();
        } catch (CloneNotSupportedException e) {
            raised = e;
        }
        Check.raised("not Cloneable", raised, "java.lang.CloneNotSupportedException", "ObjectSystemTest$Uncloneable");
        raised = null;
        try {
            new Sub().copy();
        } catch (CloneNotSupportedException e) {
            raised = e;
        }
        Check.eq("a subclass of a Cloneable class clones", raised == null, true);
    }

    static class Cell implements Cloneable {
        int i;
        String s;
        Cell(int i, String s) { this.i = i; this.s = s; }
        Object copy() throws CloneNotSupportedException { return clone(); }
    }

    static class Sub extends Cell {
        Sub() { super(1, "s"); }
    }

    static class Uncloneable {
        Object copy() throws CloneNotSupportedException { return clone(); }
    }

    static Throwable waitFor(Object o, long ms, int nanos, boolean twoArguments) {
        try {
            synchronized (o) {
                if (twoArguments)
                    o.wait(ms, nanos);
                else
                    o.wait(ms);
            }
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    static void waits() {
        Object o = new Object();
        Check.raised("wait(-1)", waitFor(o, -1, 0, false), "java.lang.IllegalArgumentException", "timeout value is negative");
        Check.raised("wait(-1, 0)", waitFor(o, -1, 0, true), "java.lang.IllegalArgumentException", "timeout value is negative");
        Check.raised("wait(0, 1000000)", waitFor(o, 0, 1000000, true), "java.lang.IllegalArgumentException",
                "nanosecond timeout value out of range");
        Check.raised("wait(0, -1)", waitFor(o, 0, -1, true), "java.lang.IllegalArgumentException",
                "nanosecond timeout value out of range");
        long[][] bounded = {{0, 1, 1}, {0, 500000, 1}, {5, 499999, 5}, {5, 500000, 6}, {3, 0, 3}};
        for (int i = 0; i < bounded.length; i++) {
            long start = System.currentTimeMillis();
            Throwable t = waitFor(o, bounded[i][0], (int) bounded[i][1], true);
            long took = System.currentTimeMillis() - start;
            Check.eq("wait(" + bounded[i][0] + ", " + bounded[i][1] + ") returns", t == null, true);
            Check.eq("wait(" + bounded[i][0] + ", " + bounded[i][1] + ") waits long enough", took >= bounded[i][2], true);
        }
        String[] unowned = {"notify", "notifyAll", "wait", "wait(J)", "wait(JI)"};
        for (int i = 0; i < unowned.length; i++) {
            Throwable t = null;
            try {
                if (i == 0) o.notify();
                else if (i == 1) o.notifyAll();
                else if (i == 2) o.wait();
                else if (i == 3) o.wait(1);
                else o.wait(1, 1);
            } catch (Throwable e) {
                t = e;
            }
            Check.raised(unowned[i] + " without the monitor", t, "java.lang.IllegalMonitorStateException",
                    "current thread not owner");
        }
        synchronized (o) {
            o.notify();
            o.notifyAll(); // nobody waits: nothing happens
        }
    }

    static void hashes() {
        Object o = new Object();
        Check.eq("identityHashCode(null)", System.identityHashCode(null), 0);
        Check.eq("hashCode is the identity hash", o.hashCode(), System.identityHashCode(o));
        Check.eq("the identity hash is stable", o.hashCode(), o.hashCode());
        Object p = new Object();
        Check.eq("distinct objects hash apart", o.hashCode() != p.hashCode(), true);
        String s = "hash";
        Check.eq("identityHashCode ignores an overriding hashCode", System.identityHashCode(s) != s.hashCode(), true);
        Check.eq("getClass", o.getClass().getName(), "java.lang.Object");
        Check.eq("getClass of an array", new int[0][].getClass().getName(), "[[I");
        long now = System.currentTimeMillis();
        Check.eq("the clock does not go back", System.currentTimeMillis() >= now, true);
        Runtime r = Runtime.getRuntime();
        Check.eq("totalMemory is stable", r.totalMemory(), r.totalMemory());
        Check.eq("totalMemory is positive", r.totalMemory() > 0, true);
        r.gc();
        r.traceInstructions(true);
        r.traceMethodCalls(false);
        Check.eq("freeMemory is a figure", r.freeMemory() <= r.totalMemory() + (1L << 31), true);
    }

    public static void main(String[] args) throws Exception {
        arraycopy();
        clones();
        waits();
        hashes();
        Check.done();
    }
}
