package com.veltra.jproc;

/** A Java process: a thread group of its own with its own copies of non-final statics. */
public class JProc extends ThreadGroup {
    private static JProc system;

    public JProc(ThreadGroup parent, String name) { super(parent, name); }
    private JProc(String name) { super(null, name); }

    /** Called by the VM at start for the system process. */
    static Object newSystemJProc() {
        if (system == null) system = new JProc("system");
        return system;
    }

    /** The thread that runs Java finalizers; it may not create finalizable objects. */
    static final class FinalizerThread extends Thread {
        FinalizerThread(ThreadGroup group) { super(group, null, "Finalizer"); }
    }
}
