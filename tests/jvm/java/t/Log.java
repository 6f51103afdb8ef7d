package t;

/** Lines for the test to read back, on the kernel's debug channel. */
public final class Log {
    private Log() {}

    public static native void say(String line);

    public static void say(String what, int value) { say(what + " " + value); }
    public static void say(String what, long value) { say(what + " " + value); }
}
