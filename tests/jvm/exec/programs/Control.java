// Switches, try/finally, nested exceptions, synchronized unwinding, class initialisation errors
// and stack overflow.
public class Control {
    static int depth;

    static String table(int k) {
        switch (k) {
        case -1: return "minus one";
        case 0: return "zero";
        case 1: return "one";
        case 2: return "two";
        case 4: return "four";
        default: return "other";
        }
    }

    static String lookup(int k) {
        switch (k) {
        case -1000000: return "very low";
        case 7: return "seven";
        case 1000: return "thousand";
        case Integer.MAX_VALUE: return "max";
        case Integer.MIN_VALUE: return "min";
        default: return "none";
        }
    }

    static int finallyCount;

    static int withFinally(int k) {
        try {
            if (k == 0) return 10;
            if (k == 1) throw new IllegalStateException("one");
            return 20;
        } finally {
            finallyCount++;
        }
    }

    static String nested() {
        StringBuffer b = new StringBuffer();
        try {
            try {
                b.append("a");
                throw new RuntimeException("inner");
            } catch (RuntimeException e) {
                b.append("b:" + e.getMessage());
                try {
                    throw new IllegalArgumentException("deeper");
                } finally {
                    b.append(",f1");
                }
            } finally {
                b.append(",f2");
            }
        } catch (IllegalArgumentException e) {
            b.append(",c:" + e.getMessage());
        }
        return b.toString();
    }

    static final Object lock = new Object();

    static synchronized void syncThrow(int n) {
        if (n == 0) throw new UnsupportedOperationExceptionLike("sync");
        syncThrow(n - 1);
    }

    static void blockThrow() {
        synchronized (lock) {
            throw new RuntimeException("block");
        }
    }

    static int recurse(int n) {
        depth = n;
        return recurse(n + 1) + 1;
    }

    static String overflow() {
        try {
            recurse(0);
            return "no overflow";
        } catch (StackOverflowError e) {
            return e.getClass().getName() + " deep " + (depth > 100);
        }
    }

    public static void main(String[] args) {
        for (int k = -2; k <= 5; k++) System.out.println("table " + k + " " + table(k));
        int[] keys = {-1000000, 7, 1000, Integer.MAX_VALUE, Integer.MIN_VALUE, 8, 0};
        for (int i = 0; i < keys.length; i++)
            System.out.println("lookup " + keys[i] + " " + lookup(keys[i]));
        System.out.println("finally " + withFinally(0) + " " + withFinally(2));
        try {
            withFinally(1);
        } catch (IllegalStateException e) {
            System.out.println("caught " + e.getMessage() + " after " + finallyCount);
        }
        System.out.println("nested " + nested());
        for (int i = 0; i < 3; i++) {
            try {
                syncThrow(3);
            } catch (RuntimeException e) {
                System.out.println("sync " + e.getMessage());
            }
            try {
                blockThrow();
            } catch (RuntimeException e) {
                System.out.println("block " + e.getMessage());
            }
        }
        synchronized (lock) {
            System.out.println("lock free again");
        }
        try {
            System.out.println(Failing.value);
        } catch (ExceptionInInitializerError e) {
            System.out.println("init " + e.getClass().getName());
        }
        try {
            System.out.println(Failing.value);
        } catch (NoClassDefFoundError e) {
            System.out.println("again " + e.getClass().getName());
        }
        System.out.println("initialised " + Counted.count + " " + Counted.count);
        System.out.println(overflow());
        System.out.println(overflow());
        Object o = "text";
        try {
            Integer i = (Integer) o;
            System.out.println("no cast failure " + i);
        } catch (ClassCastException e) {
            System.out.println("cast " + e.getClass().getName());
        }
        try {
            Object[] strings = new String[1];
            strings[0] = new Object();
        } catch (ArrayStoreException e) {
            System.out.println("store " + e.getClass().getName());
        }
        try {
            int[] a = new int[-1];
            System.out.println(a.length);
        } catch (NegativeArraySizeException e) {
            System.out.println("negative " + e.getClass().getName());
        }
        try {
            int[] a = new int[3];
            a[3] = 1;
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("index " + e.getClass().getName());
        }
        for (int i = 0; i < 2; i++) {
            try {
                long[] huge = new long[Integer.MAX_VALUE / 2];
                System.out.println("allocated " + huge.length);
            } catch (OutOfMemoryError e) {
                System.out.println("memory " + e.getClass().getName());
            }
        }
        try {
            String s = null;
            s.length();
        } catch (NullPointerException e) {
            System.out.println("null " + e.getClass().getName());
        }
    }
}

class UnsupportedOperationExceptionLike extends RuntimeException {
    UnsupportedOperationExceptionLike(String m) { super(m); }
}

class Failing {
    static int value = compute();
    static int compute() {
        if (value == 0) throw new IllegalStateException("static initialiser");
        return 1;
    }
}

class Counted {
    static int count;
    static { count++; }
}
