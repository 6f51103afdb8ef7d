package java.lang;

import java.io.InputStream;
import java.io.PrintStream;

/** Time, array copies and the standard streams (set by the VM through their names). */
public final class System {
    public static final InputStream in = null;
    public static final PrintStream out = null;
    public static final PrintStream err = null;

    private System() {}
    public static native long currentTimeMillis();
    public static native void arraycopy(Object from, int fromIndex, Object to, int toIndex, int n);
    public static native int identityHashCode(Object object);
    public static native String getProperty(String key);
}
