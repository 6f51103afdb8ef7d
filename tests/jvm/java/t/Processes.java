package t;

import com.veltra.jproc.JProc;
import com.veltra.jproc.JProcThread;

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
}
