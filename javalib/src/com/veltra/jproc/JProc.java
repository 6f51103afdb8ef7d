package com.veltra.jproc;

import java.io.InputStream;
import java.io.PrintStream;
import java.lang.ref.ReferenceQueue;

/**
 * A Java process: a thread group of its own with its own copies of non-final statics and its own
 * finalizer thread. A process other than the system process ends when its last thread has
 * ended: when its last ordinary thread leaves, its finalizer thread finishes too.
 */
public class JProc extends ThreadGroup {
    private static JProc system;

    private ReferenceQueue finalizerQueue; // 4
    private FinalizerThread finalizer;     // 5
    // 6: the process's option strings (a debuggable process's "port=" and "suspend=")
    private String[] options;
    private int live;                      // 7: ordinary threads added and not yet removed
    private int unused8, unused9, unused10, unused11, unused12, unused13, unused14;
    // 15-17: the process's own standard streams, which System.in, out and err read (the VM reads
    // them here); null: the shared ones of System
    private InputStream in;
    private PrintStream out;
    private PrintStream err;
    private int unused18, unused19, unused20, unused21, unused22, unused23, unused24, unused25;
    private int unused26, unused27, unused28, unused29, unused30, unused31;
    private int record; // 32: the process's kernel group while it runs (set by init0), else 0

    /** A process with the standard streams of the process that makes it. */
    public JProc(ThreadGroup parent, String name) {
        this(parent, name, null);
    }

    /**
     * A process that is debuggable when debugOptions is not null: its debugger agent reads its
     * options ("port=", "suspend=") from these strings.
     */
    public JProc(ThreadGroup parent, String name, String[] debugOptions) {
        super(parent, name);
        in = System.in;
        out = System.out;
        err = System.err;
        options = debugOptions;
    }
    private JProc(String name) { super(null, name); }

    /**
     * Stops every thread of this process, its finalizer thread included (a ThreadDeath in each,
     * the calling thread's last); the process then ends with its last thread. Answers how many
     * threads were stopped: 0 for a process that has not started or has ended.
     */
    public final int stop() {
        int stopped = stop0();
        if (stopped < 0) throw new IllegalThreadStateException("the system process cannot be stopped");
        return stopped;
    }

    private native int stop0();

    /**
     * A process object made without a constructor, as the VM makes one: the name, no parent, the
     * highest priority, no debugger options and the standard streams of System. A JProcThread
     * of it starts the process.
     */
    public static native JProc makeJProc(String name);

    /**
     * Run by the process's first thread: binds this object to the process's group, starts the
     * finalizer thread and, when bit 0 of flags is set, the debugger agent on the port (0: the
     * port of the debugger options), waiting as the options say.
     */
    native void init0(int flags, int port);

    /** 1 when the process was made with debugger options, else 0. */
    int debugFlags() { return options != null ? 1 : 0; }

    /** What the VM has counted of this running process so far. */
    public final ProcessStatistics statistics() {
        ProcessStatistics statistics = new ProcessStatistics(record);
        statistics.update();
        return statistics;
    }

    /**
     * Empties this running process's route table and gives it room for capacity entries. The IP
     * stack looks up a destination in the process's table first, then in the global one, and the
     * first entry that matches decides.
     */
    public final native void setRouteTable(int capacity);
    /**
     * Adds the entry (address/mask routes through the interface, a handle of the IP stack's; all
     * ones in address and mask match every destination; usable 0 makes a match mean no route).
     */
    public final native void addRoute(int netInterface, int address, int mask, int usable);
    /** The global route table, as {@link #setRouteTable}. */
    public static native void setGlobalRouteTable(int capacity);
    public static native void addGlobalRoute(int netInterface, int address, int mask, int usable);
    /** The interface the calling thread's process sends to the address through; 0 for none. */
    public static native int routeLookup(int address);
    /** Gives the thread a fully privileged inherited access control context. */
    public static native void setPrivilegedContext(Thread thread);
    /** Marks a class of the class path as already checked, so that the class-file checks skip it. */
    public static native void setClassVerified(Class clazz);

    /** Sets the calling thread's process's standard stream: 1 in, 2 out, 3 err. */
    public static void setStandardStream(int which, Object stream) {
        JProc process = current();
        synchronized (process) {
            if (which == 1) process.in = (InputStream) stream;
            else if (which == 2) process.out = (PrintStream) stream;
            else if (which == 3) process.err = (PrintStream) stream;
        }
    }

    /** Called by the VM at start for the system process. */
    static Object newSystemJProc() {
        if (system == null) system = new JProc("system");
        return system;
    }

    /** The process the calling thread belongs to (the system process for a thread outside any). */
    public static JProc current() {
        Thread current = Thread.currentThread();
        for (ThreadGroup g = current == null ? null : current.getThreadGroup(); g != null;
             g = g.getParent())
            if (g instanceof JProc) return (JProc) g;
        if (system == null) system = new JProc("system");
        return system;
    }

    protected synchronized void add(Thread thread) {
        super.add(thread);
        if (!(thread instanceof FinalizerThread)) live++;
    }

    protected void remove(Thread thread) {
        FinalizerThread last = null;
        synchronized (this) {
            super.remove(thread);
            if (!(thread instanceof FinalizerThread) && --live == 0 && this != system)
                last = finalizer;
        }
        if (last != null) last.finish();
    }

    /** The queue of this process's finalizers; the first use starts its finalizer thread. */
    public synchronized ReferenceQueue finalizerQueue() {
        if (finalizerQueue == null) {
            finalizerQueue = new ReferenceQueue();
            finalizer = new FinalizerThread(this, finalizerQueue);
            finalizer.setDaemon(true);
            finalizer.start();
        }
        return finalizerQueue;
    }

    /** Whether the process's finalizer thread was started. */
    public synchronized boolean hasFinalizerThread() { return finalizer != null; }

    /** The thread that runs Java finalizers; it may not create finalizable objects. */
    static final class FinalizerThread extends Thread {
        private final ReferenceQueue queue;
        private boolean finishing;

        FinalizerThread(ThreadGroup group, ReferenceQueue queue) {
            super(group, null, "Finalizer");
            this.queue = queue;
        }

        void finish() {
            synchronized (queue) {
                finishing = true;
                queue.notifyAll();
            }
        }

        public void run() {
            for (;;) {
                java.lang.ref.Reference r;
                synchronized (queue) {
                    while ((r = queue.poll()) == null && !finishing) {
                        try {
                            queue.wait();
                        } catch (InterruptedException e) {
                            // keep waiting
                        }
                    }
                }
                if (r == null) return;
                java.lang.ref.Finalizer.run(r);
            }
        }
    }
}
