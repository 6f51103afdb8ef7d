/** The checks of one test program: each compares what a call gave with what it should give. */
public final class Check {
    private static int passed;
    private static int failed;

    private Check() {}

    public static void fail(String what) {
        failed++;
        System.out.println("FAIL " + what);
    }

    public static void eq(String what, String got, String want) {
        if (got == null ? want == null : got.equals(want))
            passed++;
        else
            fail(what + ": got " + got + ", want " + want);
    }

    public static void eq(String what, long got, long want) {
        if (got == want)
            passed++;
        else
            fail(what + ": got " + got + " (0x" + Long.toHexString(got) + "), want " + want + " (0x"
                    + Long.toHexString(want) + ")");
    }

    public static void eq(String what, boolean got, boolean want) {
        if (got == want)
            passed++;
        else
            fail(what + ": got " + got + ", want " + want);
    }

    public static void same(String what, Object got, Object want) {
        if (got == want)
            passed++;
        else
            fail(what + ": not the same object");
    }

    /** The exception must be of exactly the class named and carry the message (null: none). */
    public static void raised(String what, Throwable t, String className, String message) {
        if (t == null) {
            fail(what + ": nothing raised, want " + className);
            return;
        }
        eq(what + " class", t.getClass().getName(), className);
        eq(what + " message", t.getMessage(), message);
    }

    public static void done() {
        System.out.println(passed + " checks passed, " + failed + " failed");
        if (failed != 0) throw new Error(failed + " checks failed");
    }
}
