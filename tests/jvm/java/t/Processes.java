package t;

import com.veltra.jproc.JProc;
import com.veltra.jproc.JProcThread;
import java.io.OutputStream;
import java.io.PrintStream;

/** Java processes: their own thread groups, statics, finalizer threads, start and end. */
public final class Processes {
    private Processes() {}

    /** A class whose statics the processes share (final) or keep apart (non-final). */
    static final class Shared {
        static int counter = 100;
        static final int[] common = new int[1];
        static String owner;
    }

    static final class Body implements Runnable {
        private final String name;
        private final int add;
        Body(String name, int add) { this.name = name; this.add = add; }

        public void run() {
            Log.say(name + ": group " + Probe.groupName() + ", process " + JProc.current().getName()
                    + ", finalizer " + JProc.current().hasFinalizerThread()
                    + ", counter " + Shared.counter + ", owner " + Shared.owner);
            Shared.counter += add;
            Shared.owner = name;
            Shared.common[0] += add;
            // a thread of the process runs in the process too
            Thread helper = new Thread(new Runnable() {
                public void run() { Log.say(name + " helper: group " + Probe.groupName()); }
            });
            helper.start();
            try {
                helper.join();
            } catch (InterruptedException e) {
                return;
            }
            Log.say(name + ": counter " + Shared.counter + ", common " + Shared.common[0]
                    + ", owner " + Shared.owner + ", processes " + Probe.processGroups());
        }
    }

    static void waitForGroups(int n) throws InterruptedException {
        for (int i = 0; i < 200 && Probe.processGroups() != n; i++) Thread.sleep(10);
    }

    /** Two processes run one class: each sees its own non-final statics, all see the final ones. */
    public static void twoProcesses() throws Exception {
        Shared.owner = "system";
        Log.say("system: processes " + Probe.processGroups());
        Thread a = new JProcThread(new JProc(JProc.current(), "alpha"), new Body("alpha", 1));
        a.start();
        a.join();
        waitForGroups(0);
        Thread b = new JProcThread(new JProc(JProc.current(), "beta"), new Body("beta", 10));
        b.start();
        b.join();
        // each process ends with its last thread, its finalizer thread included
        waitForGroups(0);
        Log.say("system: counter " + Shared.counter + ", common " + Shared.common[0] + ", owner "
                + Shared.owner + ", processes " + Probe.processGroups());
    }

    /** A process the memory manager refuses leaves no group behind and raises OutOfMemoryError. */
    public static void refused() throws Exception {
        Probe.refuseProcesses(true);
        Thread a = new JProcThread(new JProc(JProc.current(), "refused"), new Body("refused", 1));
        try {
            a.start();
            Log.say("refused: started");
        } catch (OutOfMemoryError e) {
            Log.say("refused: " + e.getClass().getName() + ", processes " + Probe.processGroups()
                    + ", alive " + a.isAlive());
        }
        Probe.refuseProcesses(false);
    }

    /** Collects what is written to it. */
    static final class Sink extends OutputStream {
        private final StringBuffer text = new StringBuffer();
        public void write(int b) { text.append((char) b); }
        String text() { return text.toString(); }
    }

    /** One getstatic site that every process runs. */
    static PrintStream out() { return System.out; }

    static final class OwnStreams implements Runnable {
        private final PrintStream parents;
        OwnStreams(PrintStream parents) { this.parents = parents; }

        public void run() {
            boolean inherited = out() == parents;
            Sink sink = new Sink();
            System.setOut(new PrintStream(sink));
            out().print("into gamma's sink");
            Log.say("gamma: inherited " + inherited + ", own " + (out() != parents) + ", sink \""
                    + sink.text() + "\"");
        }
    }

    /**
     * System.out is the running process's own stream: a process starts with its parent's, and one
     * that sets its own leaves the others' as they were.
     */
    public static void ownStreams() throws Exception {
        PrintStream before = out();
        Log.say("system: quick form " + Probe.firstCode(Processes.class, "out"));
        Thread a = new JProcThread(new JProc(JProc.current(), "gamma"), new OwnStreams(before));
        a.start();
        a.join();
        waitForGroups(0);
        Sink mine = new Sink();
        System.setErr(new PrintStream(mine));
        System.err.print("err of the system");
        PrintStream err = System.err;
        System.setErr(null);
        Log.say("system: kept " + (out() == before) + ", err \"" + mine.text() + "\", err back "
                + (System.err != err && System.err != null));
    }

    /** Final: shared by the processes. */
    static final int[] sleepers = new int[1];

    /** A body that sleeps for a year in two more threads of its process and in its own. */
    static final class Sleepers implements Runnable {
        public void run() {
            for (int i = 0; i < 2; i++) {
                new Thread(new Runnable() {
                    public void run() { sleepYear("helper"); }
                }).start();
            }
            sleepYear("main");
        }
    }

    static void sleepYear(String who) {
        synchronized (Processes.class) {
            sleepers[0]++;
        }
        try {
            Thread.sleep(400L * 24 * 3600 * 1000);
            Log.say("delta " + who + ": woke");
        } catch (InterruptedException e) {
            Log.say("delta " + who + ": interrupted");
        } finally {
            Log.say("delta " + who + ": unwound");
        }
    }

    /** Stopping a process ends each of its threads, its finalizer thread too, and so the process. */
    public static void stopped() throws Exception {
        JProc delta = new JProc(JProc.current(), "delta");
        Thread main = new JProcThread(delta, new Sleepers());
        main.start();
        for (int i = 0; i < 200 && sleepers[0] < 3; i++) Thread.sleep(10);
        Log.say("delta: processes " + Probe.processGroups() + ", sleepers " + sleepers[0]);
        int stopped = delta.stop();
        main.join();
        waitForGroups(0);
        Log.say("delta: stopped " + stopped + ", processes " + Probe.processGroups()
                + ", main alive " + main.isAlive() + ", again " + delta.stop());
        try {
            JProc.current().stop();
            Log.say("system: stopped");
        } catch (IllegalThreadStateException e) {
            Log.say("system: " + e.getMessage());
        }
    }
}
