package java.lang;

/** The running VM's memory figures and tracing switches. */
public class Runtime {
    private static final Runtime current = new Runtime();

    private Runtime() {}
    public static Runtime getRuntime() { return current; }

    /** Bytes the kernel's memory manager counts as free. */
    public native long freeMemory();
    /** The kernel's memory pages less the reserved ones, less 256 KB, in bytes. */
    public native long totalMemory();
    /** Asks for a collection, which runs only when one is worthwhile and not just done. */
    public native void gc();
    public native void traceInstructions(boolean on);
    public native void traceMethodCalls(boolean on);
}
