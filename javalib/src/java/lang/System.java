package java.lang;

import com.veltra.io.ConsoleStream;
import com.veltra.jproc.JProc;
import java.io.InputStream;
import java.io.PrintStream;
import java.util.Properties;

/**
 * Time, array copies, the identity hash, the standard streams (both on the console) and the
 * system properties. A getstatic of in, out or err reads the running Java process's own stream,
 * when it has one.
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
    public static void gc() { Runtime.getRuntime().gc(); }
    public static void runFinalization() { Runtime.getRuntime().runFinalization(); }
    /** @deprecated */
    public static void runFinalizersOnExit(boolean value) { Runtime.runFinalizersOnExit(value); }
    public static void exit(int status) { Runtime.getRuntime().exit(status); }
    public static void load(String filename) { Runtime.getRuntime().load(filename); }
    public static void loadLibrary(String libname) { Runtime.getRuntime().loadLibrary(libname); }
    public static String mapLibraryName(String libname) {
        if (libname == null) throw new NullPointerException();
        return "lib" + libname + ".so";
    }

    private static SecurityManager security;

    public static SecurityManager getSecurityManager() { return security; }
    public static synchronized void setSecurityManager(SecurityManager s) { security = s; }

    // ---- properties ----

    private static Properties props;

    /** The Java platform's fixed properties and the platform's own (os.name, java.home, ...). */
    private static Properties initialProperties() {
        Properties p = new Properties();
        String[] fixed = {
            "java.version", "1.4",
            "java.vendor", "Veltra",
            "java.vm.version", "1.4",
            "java.vm.vendor", "Veltra",
            "java.vm.name", "Veltra VM",
            "java.class.version", "48.0",
            "java.io.tmpdir", "/tmp",
            "file.separator", "/",
            "path.separator", ":",
            "line.separator", "\n",
            "file.encoding", "ISO8859_1",
            "user.name", "",
            "user.home", "/",
            "user.dir", "/",
        };
        for (int i = 0; i < fixed.length; i += 2) p.put(fixed[i], fixed[i + 1]);
        String[] platform = com.veltra.core.SysProps.getPlatformStrings();
        for (int i = 0; platform != null && i + 1 < platform.length; i += 2)
            if (platform[i] != null && platform[i + 1] != null) p.put(platform[i], platform[i + 1]);
        return p;
    }

    public static synchronized Properties getProperties() {
        if (props == null) props = initialProperties();
        return props;
    }

    /** A null argument brings back the initial properties. */
    public static synchronized void setProperties(Properties p) { props = p == null ? initialProperties() : p; }

    private static void checkKey(String key) {
        if (key == null) throw new NullPointerException("key can't be null");
        if (key.length() == 0) throw new IllegalArgumentException("key can't be empty");
    }

    public static String getProperty(String key) {
        checkKey(key);
        return getProperties().getProperty(key);
    }

    public static String getProperty(String key, String def) {
        checkKey(key);
        return getProperties().getProperty(key, def);
    }

    public static String setProperty(String key, String value) {
        checkKey(key);
        return (String) getProperties().setProperty(key, value);
    }

    /** @deprecated environment variables are not supported: use properties. */
    public static String getenv(String name) {
        throw new Error("getenv no longer supported, use properties and -D instead: " + name);
    }
}
