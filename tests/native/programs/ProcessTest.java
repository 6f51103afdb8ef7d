import com.veltra.jproc.JProc;
import com.veltra.jproc.JProcThread;
import com.veltra.jproc.ProcessStatistics;

/**
 * A process object made without a constructor, started by a JProcThread, and what the VM counts
 * for each process: the work of the child is counted in the child's statistics and not in the
 * system process's, and an ended process's statistics can no longer be read.
 */
public class ProcessTest {
    static final int ARRAYS = 3000;
    static final int THROWN = 7;
    // A process has its own copies of the statics: results come back through an object.
    static Object sink;

    /** Loaded first by the child process. */
    static class OnlyInChild {
        static int touch() { return 1; }
    }

    public static void main(String[] args) throws Exception {
        made();
        startedAndCounted();
        Check.done();
    }

    static void made() {
        JProc p = JProc.makeJProc("made");
        Check.eq("name", p.getName(), "made");
        Check.eq("highest priority", p.getMaxPriority(), 10);
        Check.same("no parent", p.getParent(), null);
        Check.eq("no finalizer thread before its start", p.hasFinalizerThread(), false);
        try {
            p.statistics();
            Check.fail("statistics of a process that never ran");
        } catch (IllegalStateException e) {
            Check.eq("never ran", e.getMessage(), "process not running");
        }
    }

    static void childWork(Object[] out) {
        out[1] = JProc.current().hasFinalizerThread() ? "yes" : "no";
        Object[] keep = new Object[ARRAYS];
        for (int i = 0; i < ARRAYS; i++) keep[i] = new int[8];
        sink = keep;
        for (int i = 0; i < THROWN; i++) {
            try {
                throw new IllegalArgumentException("x" + i);
            } catch (IllegalArgumentException e) {
                // counted, caught
            }
        }
        OnlyInChild.touch();
        final Object lock = new Object();
        Thread[] helpers = new Thread[2];
        for (int i = 0; i < helpers.length; i++) {
            helpers[i] = new Thread(new Runnable() {
                public void run() {
                    synchronized (lock) {
                        try {
                            lock.wait(5);
                        } catch (InterruptedException e) {
                            // ends anyway
                        }
                    }
                }
            });
            helpers[i].start();
        }
        for (int i = 0; i < helpers.length; i++) {
            try {
                helpers[i].join();
            } catch (InterruptedException e) {
                // joined enough
            }
        }
        out[0] = JProc.current().statistics();
    }

    static void startedAndCounted() throws Exception {
        long before = com.veltra.os.System.getUpTime();
        ProcessStatistics system = JProc.current().statistics();
        int systemObjects = system.objectsAllocated();
        JProc p = JProc.makeJProc("counted");
        final Object[] out = new Object[2];
        Thread first = new JProcThread(p, new Runnable() {
            public void run() {
                childWork(out);
            }
        });
        first.start();
        first.join();
        long after = com.veltra.os.System.getUpTime();
        ProcessStatistics s = (ProcessStatistics) out[0];
        Check.eq("the child read its statistics", s != null, true);
        Check.eq("its finalizer thread was started", (String) out[1], "yes");
        Check.eq("threads started", s.threadsStarted() >= 3, true); // first, two helpers
        Check.eq("helpers ended", s.threadsEnded() >= 2, true);
        Check.eq("live at the reading", s.threadsLive() >= 1 && s.threadsLive() <= s.threadsPeak(), true);
        Check.eq("peak", s.threadsPeak() >= 2, true);
        Check.eq("objects", s.objectsAllocated() >= ARRAYS + 1, true);
        Check.eq("bytes", s.bytesAllocated() >= ARRAYS * 32, true);
        Check.eq("exceptions", s.exceptionsRaised() >= THROWN, true);
        Check.eq("classes", s.classesDefined() >= 1, true);
        Check.eq("waits", s.waits() >= 2, true);
        Check.eq("no uncaught", s.uncaughtExceptions(), 0);
        Check.eq("start time", s.startMillis() >= before && s.startMillis() <= after, true);
        system.update();
        Check.eq("the child's objects are not the system's",
                 system.objectsAllocated() - systemObjects < ARRAYS, true);
        // The group is gone once its last thread has ended.
        for (int i = 0; i < 200; i++) {
            try {
                p.statistics();
            } catch (IllegalStateException e) {
                break;
            }
            Thread.sleep(10);
        }
        try {
            s.update();
            Check.fail("an ended process's statistics read");
        } catch (IllegalStateException e) {
            Check.eq("ended", e.getMessage(), "process not running");
        }
        try {
            p.statistics();
            Check.fail("statistics of an ended process");
        } catch (IllegalStateException e) {
            Check.eq("record cleared", e.getMessage(), "process not running");
        }
    }
}
