package com.veltra.jproc;

import java.lang.ref.ReferenceQueue;

/**
 * A Java process: a thread group of its own with its own copies of non-final statics and its own
 * finalizer thread. A process other than the system process ends when its last thread has
 * ended: when its last ordinary thread leaves, its finalizer thread finishes too.
 */
public class JProc extends ThreadGroup {
    private static JProc system;

    private int live;                     // ordinary threads added and not yet removed
    private ReferenceQueue finalizerQueue;
    private FinalizerThread finalizer;

    public JProc(ThreadGroup parent, String name) { super(parent, name); }
    private JProc(String name) { super(null, name); }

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
