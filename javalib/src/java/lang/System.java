package java.lang;

import com.veltra.io.ConsoleStream;
import com.veltra.jproc.JProc;
import java.io.InputStream;
import java.io.PrintStream;

/**
 * Time, array copies, the identity hash and the standard streams (both on the console). A getstatic
 * of in, out or err reads the running Java process's own stream, when it has one.
 */
public final class System {
    public static final InputStream in = null;
    public static final PrintStream out = new PrintStream(new ConsoleStream(ConsoleStream.STDIO), true);
    public static final PrintStream err = new PrintStream(new ConsoleStream(ConsoleStream.ERR), true);

    private System() {}

    /** Each Java process has its own standard streams: these set the calling process's. */
    public static void setIn(InputStream in) { JProc.setStandardStream(1, in); }
    public static void setOut(PrintStream out) { JProc.setStandardStream(2, out); }
    public static void setErr(PrintStream err) { JProc.setStandardStream(3, err); }
    public static native long currentTimeMillis();
    public static native void arraycopy(Object from, int fromIndex, Object to, int toIndex, int n);
    public static native int identityHashCode(Object object);
    /** The class of the method that called the caller of this method. */
    static native Class getCallerClass();
    public static native String getProperty(String key);
    public static void gc() { Runtime.getRuntime().gc(); }
}
