package sun.rmi.server;

/** Reads marshalled objects; their classes load through the latest user-defined loader. */
public class MarshalInputStream {
    protected MarshalInputStream() {}

    /** The loader of the innermost frame whose class a class loader defined, or null. */
    protected static native ClassLoader latestUserDefinedLoader();
}
