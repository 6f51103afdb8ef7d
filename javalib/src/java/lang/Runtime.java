package java.lang;

import com.veltra.jproc.JProc;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.ArrayList;

/**
 * The running VM's memory figures, tracing switches, shutdown hooks and exit. The handset runs no
 * other programs and loads no native libraries: exec and load fail. Exit runs the shutdown hooks
 * and ends the calling Java process; the system process never ends.
 */
public class Runtime {
    private static final Runtime current = new Runtime();
    private static final ArrayList hooks = new ArrayList();
    private static boolean shuttingDown;
    /** The status of the last halt, -1 before one: what a host runner of the system process ends with. */
    private static int haltStatus = -1;

    private Runtime() {}
    public static Runtime getRuntime() { return current; }

    /** Bytes the kernel's memory manager counts as free. */
    public native long freeMemory();
    /** The kernel's memory pages less the reserved ones, less 256 KB, in bytes. */
    public native long totalMemory();
    public long maxMemory() { return totalMemory(); }
    /** Asks for a collection, which runs only when one is worthwhile and not just done. */
    public native void gc();
    public native void traceInstructions(boolean on);
    public native void traceMethodCalls(boolean on);

    public int availableProcessors() { return 1; }

    /**
     * Finalizers run on the finalizer thread as soon as objects are found dead; this waits
     * (at most a few seconds) until it has run those of every object found dead so far.
     */
    public native void runFinalization();
    /** @deprecated */
    public static void runFinalizersOnExit(boolean value) {}

    public void addShutdownHook(Thread hook) {
        synchronized (hooks) {
            if (shuttingDown) throw new IllegalStateException("Shutdown in progress");
            if (hook.isAlive()) throw new IllegalArgumentException("Hook already running");
            if (hooks.contains(hook)) throw new IllegalArgumentException("Hook previously registered");
            hooks.add(hook);
        }
    }

    public boolean removeShutdownHook(Thread hook) {
        if (hook == null) throw new NullPointerException();
        synchronized (hooks) {
            if (shuttingDown) throw new IllegalStateException("Shutdown in progress");
            return hooks.remove(hook);
        }
    }

    /** Runs the shutdown hooks, each on its own thread and all at once, then halts. */
    public void exit(int status) {
        Object[] run;
        synchronized (hooks) {
            if (!shuttingDown) {
                shuttingDown = true;
                run = hooks.toArray();
            } else {
                run = new Object[0];
            }
        }
        for (int i = 0; i < run.length; i++) ((Thread) run[i]).start();
        for (int i = 0; i < run.length; i++) {
            try {
                ((Thread) run[i]).join();
            } catch (InterruptedException e) {
                // go on with the others
            }
        }
        halt(status);
    }

    /**
     * Ends the calling Java process at once, without its hooks. In the system process, which
     * cannot end, only the calling thread ends.
     */
    public void halt(int status) {
        haltStatus = status;
        JProc process = JProc.current();
        try {
            process.stop();
        } catch (IllegalThreadStateException systemProcess) {
            Thread.currentThread().stop();
        }
    }

    public Process exec(String command) throws IOException { return exec(command, null); }
    public Process exec(String command, String[] envp) throws IOException {
        if (command == null) throw new NullPointerException();
        if (command.length() == 0) throw new IllegalArgumentException("Empty command");
        throw new IOException("Cannot run program \"" + command + "\": programs cannot be started here");
    }
    public Process exec(String[] cmdarray) throws IOException { return exec(cmdarray, null); }
    public Process exec(String[] cmdarray, String[] envp) throws IOException {
        if (cmdarray.length == 0) throw new IndexOutOfBoundsException();
        return exec(cmdarray[0], envp);
    }

    public void load(String filename) {
        if (filename == null) throw new NullPointerException();
        throw new UnsatisfiedLinkError("Can't load library: " + filename);
    }
    public void loadLibrary(String libname) {
        if (libname == null) throw new NullPointerException();
        throw new UnsatisfiedLinkError("no " + libname + " in java.library.path");
    }

    /** @deprecated */
    public InputStream getLocalizedInputStream(InputStream in) { return in; }
    /** @deprecated */
    public OutputStream getLocalizedOutputStream(OutputStream out) { return out; }
}
