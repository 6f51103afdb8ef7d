package java.lang;

/**
 * A Java thread. Its first 14 words are the VM's execution environment; the VM also reads the
 * priority (word 15), the debugger's stepping word (16), the group (19), the inherited access
 * control context (21), the object whose waiters are woken at the end (22) and, for a thread that
 * starts a Java process, the process (25). Words 17, 20 and 24 are cleared for a new process.
 */
public class Thread implements Runnable {
    private int env0, env1, env2, env3, env4, env5, env6;
    private int env7, env8, env9, env10, env11, env12, env13;
    private String name;                                    // 14
    private int priority;                                   // 15
    private int stepping;                                   // 16
    Object inheritableLocals;                               // 17
    private boolean daemon;                                 // 18
    private ThreadGroup group;                              // 19
    private ClassLoader contextClassLoader;                 // 20
    private java.security.AccessControlContext inherited;  // 21
    private Object joinLock;                                // 22
    private Runnable target;                                // 23
    Object threadLocals;                                    // 24
    protected Object process;                               // 25

    public static final int MIN_PRIORITY = 1;
    public static final int NORM_PRIORITY = 5;
    public static final int MAX_PRIORITY = 10;

    public Thread() { init(currentThread().group, null, "Thread"); }
    public Thread(Runnable target) { init(currentThread().group, target, "Thread"); }
    public Thread(String name) { init(currentThread().group, null, name); }
    public Thread(ThreadGroup group, Runnable target, String name) { init(group, target, name); }
    public Thread(ThreadGroup group, Runnable target) { init(group, target, "Thread"); }
    public Thread(ThreadGroup group, String name) { init(group, null, name); }
    public Thread(Runnable target, String name) { init(currentThread().group, target, name); }
    public Thread(ThreadGroup group, Runnable target, String name, long stackSize) { init(group, target, name); }

    /** Called by the VM for the first thread, and by every constructor. */
    private void init(ThreadGroup group, Runnable target, String name) {
        this.group = group;
        this.target = target;
        this.name = name;
        this.joinLock = new Object();
        Thread parent = currentThread();
        // A new thread takes its maker's daemon status and priority, at most its group's maximum.
        if (parent != null && parent != this) {
            daemon = parent.daemon;
            if (priority == 0) priority = parent.priority;
        }
        if (priority == 0) priority = NORM_PRIORITY;
        if (group != null && priority > group.getMaxPriority()) priority = group.getMaxPriority();
        if (parent != null && parent != this && parent.inheritableLocals != null)
            inheritableLocals = ((ThreadLocal.Values) parent.inheritableLocals).inherit();
        if (group != null) group.add(this);
    }

    public static native Thread currentThread();
    public static native void yield();
    public static native void sleep(long millis) throws InterruptedException;
    private native void start0();
    public native int countStackFrames();
    private native void setPriority0(int priority);
    private native void stop0(Throwable reason);
    private native void interrupt0();
    public static native boolean holdsLock(Object object);

    private static final int ALIVE = 0x1, INTERRUPTED = 0x4000;
    private boolean started;

    public synchronized void start() {
        if (started) throw new IllegalThreadStateException();
        started = true;
        start0();
    }
    public final boolean isAlive() { return (env9 & ALIVE) != 0; }
    public void interrupt() { interrupt0(); }
    public boolean isInterrupted() { return (env9 & INTERRUPTED) != 0; }
    public static boolean interrupted() {
        Thread self = currentThread();
        boolean was = (self.env9 & INTERRUPTED) != 0;
        if (was) self.env9 &= ~INTERRUPTED;
        return was;
    }
    public final void stop() { stop0(new ThreadDeath()); }
    public final void stop(Throwable reason) { stop0(reason); }

    public void run() {
        if (target != null) target.run();
    }

    /** Called by the VM when the thread ends. */
    private void exit() {
        if (group != null) group.remove(this);
        group = null;
        target = null;
    }

    public final void setPriority(int newPriority) {
        if (newPriority < MIN_PRIORITY || newPriority > MAX_PRIORITY)
            throw new IllegalArgumentException();
        ThreadGroup g = group;
        if (g != null && newPriority > g.getMaxPriority()) newPriority = g.getMaxPriority();
        priority = newPriority;
        setPriority0(newPriority);
    }
    public final int getPriority() { return priority; }
    public final String getName() { return name; }
    public final ThreadGroup getThreadGroup() { return group; }
    public final void setDaemon(boolean on) { daemon = on; }
    public final boolean isDaemon() { return daemon; }
    public final void setName(String name) {
        if (name == null) throw new NullPointerException();
        this.name = name;
    }
    public String toString() {
        ThreadGroup g = group;
        return "Thread[" + name + "," + priority + "," + (g == null ? "" : g.getName()) + "]";
    }
    public static void sleep(long millis, int nanos) throws InterruptedException {
        if (millis < 0) throw new IllegalArgumentException("timeout value is negative");
        if (nanos < 0 || nanos > 999999) throw new IllegalArgumentException("nanosecond timeout value out of range");
        if (nanos >= 500000 || (nanos != 0 && millis == 0)) millis++;
        sleep(millis);
    }
    public static int activeCount() { return currentThread().getThreadGroup().activeCount(); }
    public static int enumerate(Thread[] list) { return currentThread().getThreadGroup().enumerate(list); }
    /** @deprecated never offered: a thread destroyed without its locks released would deadlock others. */
    public void destroy() { throw new NoSuchMethodError(); }
    public static void dumpStack() { new Exception("Stack trace").printStackTrace(); }
    public final void checkAccess() {}
    public ClassLoader getContextClassLoader() { return contextClassLoader; }
    public void setContextClassLoader(ClassLoader loader) { contextClassLoader = loader; }
    public final void join(long millis) throws InterruptedException {
        if (millis < 0) throw new IllegalArgumentException("timeout value is negative");
        if (millis == 0) {
            join();
            return;
        }
        long end = System.currentTimeMillis() + millis;
        synchronized (joinLock) {
            long left;
            while (isAlive() && (left = end - System.currentTimeMillis()) > 0) joinLock.wait(left);
        }
    }
    public final void join(long millis, int nanos) throws InterruptedException {
        if (nanos < 0 || nanos > 999999) throw new IllegalArgumentException("nanosecond timeout value out of range");
        join(millis + (nanos >= 500000 || (nanos != 0 && millis == 0) ? 1 : 0));
    }
    public final void join() throws InterruptedException {
        synchronized (joinLock) {
            while (isAlive()) joinLock.wait(0);
        }
    }
}
