package t;

/** What the tests ask of the VM and the kernel beside the class library. */
public final class Probe {
    private Probe() {}

    /** The kernel priority of a started thread's kernel thread. */
    public static native int kernelPriority(Thread thread);
    /** Kernel time in milliseconds. */
    public static native long millis();
    /** The number of process groups below the VM group. */
    public static native int processGroups();
    /** Makes the memory manager refuse (or allow again) new Java processes. */
    public static native void refuseProcesses(boolean refuse);
    /** The name of the kernel group the calling thread runs in. */
    public static native String groupName();
    /** The first three code bytes of the class's method of that name, as hex "e6 02 00". */
    public static native String firstCode(Class c, String method);
}
