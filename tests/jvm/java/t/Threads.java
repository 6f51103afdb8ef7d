package t;

/** Java threads: start, priorities, sleep, interrupt, join, monitors, uncaught exceptions, stop. */
public final class Threads {
    private Threads() {}

    static final Object lock = new Object();
    static int counter;

    /** Started threads run at their Java priority plus 5; join waits for the end. */
    public static void startAndJoin() throws Exception {
        final int[] ran = new int[1];
        Thread[] threads = new Thread[3];
        int[] priorities = {1, 5, 10};
        for (int i = 0; i < 3; i++) {
            final int index = i;
            threads[i] = new Thread(new Runnable() {
                public void run() {
                    synchronized (lock) { ran[0] |= 1 << index; }
                }
            });
            threads[i].setPriority(priorities[i]);
        }
        Log.say("before start alive " + threads[0].isAlive());
        for (int i = 0; i < 3; i++) {
            threads[i].start();
            // a thread of a lower priority than this one's waits until this one blocks
            if (priorities[i] <= 5) Log.say("kernel priority " + Probe.kernelPriority(threads[i]));
        }
        for (int i = 0; i < 3; i++) threads[i].join();
        Log.say("ran " + ran[0] + " alive " + threads[0].isAlive() + threads[1].isAlive()
                + threads[2].isAlive());
        Log.say("this thread at " + Probe.kernelPriority(Thread.currentThread()));
    }

    /** A sleep of 0 only yields; a sleep runs its time; an interrupted one ends at once. */
    public static void sleeps() throws Exception {
        long t0 = Probe.millis();
        Thread.sleep(0);
        long t1 = Probe.millis();
        Thread.sleep(120);
        long t2 = Probe.millis();
        Log.say("sleep 0 took " + (t1 - t0) + ", sleep 120 at least " + (t2 - t1 >= 120));
        try {
            Thread.sleep(-1);
        } catch (IllegalArgumentException e) {
            Log.say("negative: " + e.getMessage());
        }
    }

    static Thread sleeper(final long millis, final String tag) {
        Thread t = new Thread(new Runnable() {
            public void run() {
                long start = Probe.millis();
                try {
                    Thread.sleep(millis);
                    Log.say(tag + " slept out");
                } catch (InterruptedException e) {
                    Log.say(tag + " interrupted after short " + (Probe.millis() - start < 1000)
                            + ": " + e.getMessage());
                }
                // the interrupted flag was cleared: a second sleep runs its full time
                long again = Probe.millis();
                try {
                    Thread.sleep(100);
                    Log.say(tag + " second sleep full " + (Probe.millis() - again >= 100));
                } catch (InterruptedException e) {
                    Log.say(tag + " second sleep interrupted");
                }
            }
        });
        t.start();
        return t;
    }

    /** An interrupt ends a sleep of any length, even one of 365 days, and only that sleep. */
    public static void interrupts() throws Exception {
        Thread year = sleeper(31536000000L, "year");
        Thread hour = sleeper(3600000L, "hour");
        Thread.sleep(50);
        year.interrupt();
        hour.interrupt();
        year.join();
        hour.join();
        Thread brief = sleeper(30, "brief");
        brief.join();
    }

    static final class Slow {
        static final boolean done;
        static {
            long start = Probe.millis();
            boolean interrupted = false;
            try {
                Thread.sleep(200);
            } catch (InterruptedException e) {
                interrupted = true;
            }
            Log.say("initialiser slept " + (Probe.millis() - start >= 200) + " interrupted "
                    + interrupted);
            done = true;
        }
        static void touch() {}
    }

    /** An interrupt that arrives during class initialisation takes effect when it has ended. */
    public static void deferredInterrupt() throws Exception {
        Thread t = new Thread(new Runnable() {
            public void run() {
                Slow.touch();
                long start = Probe.millis();
                try {
                    Thread.sleep(5000);
                    Log.say("after the initialiser: slept out");
                } catch (InterruptedException e) {
                    Log.say("after the initialiser: interrupted at once "
                            + (Probe.millis() - start < 1000));
                }
            }
        });
        t.start();
        Thread.sleep(50);
        t.interrupt();
        t.join();
    }

    /** Monitors across threads: wait and notify hand values over; synchronized counts exactly. */
    public static void monitors() throws Exception {
        final int[] box = new int[2]; // value, full
        Thread producer = new Thread(new Runnable() {
            public void run() {
                for (int i = 1; i <= 50; i++) {
                    synchronized (box) {
                        while (box[1] != 0) {
                            try { box.wait(); } catch (InterruptedException e) { return; }
                        }
                        box[0] = i;
                        box[1] = 1;
                        box.notifyAll();
                    }
                }
            }
        });
        producer.start();
        int sum = 0;
        for (int i = 0; i < 50; i++) {
            synchronized (box) {
                while (box[1] == 0) box.wait();
                sum += box[0];
                box[1] = 0;
                box.notifyAll();
            }
        }
        producer.join();
        Log.say("handed over " + sum);

        Thread[] workers = new Thread[4];
        for (int w = 0; w < 4; w++) {
            workers[w] = new Thread(new Runnable() {
                public void run() {
                    for (int i = 0; i < 500; i++) {
                        synchronized (lock) {
                            int c = counter;
                            if ((i & 63) == 0) Thread.yield();
                            counter = c + 1;
                        }
                    }
                }
            });
            workers[w].start();
        }
        for (int w = 0; w < 4; w++) workers[w].join();
        Log.say("counted " + counter);
        try {
            lock.notify();
        } catch (IllegalMonitorStateException e) {
            Log.say("notify without the monitor: " + e.getClass().getName());
        }
    }

    static final class Watching extends ThreadGroup {
        Watching() { super("watching"); }
        public void uncaughtException(Thread thread, Throwable e) {
            Log.say("uncaught in " + thread.getName() + ": " + e.getClass().getName() + " "
                    + e.getMessage());
        }
    }

    /** An exception that ends a thread goes to its group's uncaughtException, then Thread.exit. */
    public static void uncaught() throws Exception {
        Watching group = new Watching();
        Thread t = new Thread(group, new Runnable() {
            public void run() { throw new IllegalStateException("from run"); }
        }, "thrower");
        Log.say("group has " + group.activeCount());
        t.start();
        t.join();
        Log.say("group has " + group.activeCount() + ", thread's group " + t.getThreadGroup());
    }

    /** Stop ends a sleeping thread with ThreadDeath, which no group reports. */
    public static void stops() throws Exception {
        final int[] reached = new int[1];
        Thread t = new Thread(new Runnable() {
            public void run() {
                try {
                    Thread.sleep(100000);
                    reached[0] = 1;
                } catch (InterruptedException e) {
                    reached[0] = 2;
                }
            }
        });
        t.start();
        Thread.sleep(20);
        t.stop(new ThreadDeath());
        t.join();
        Log.say("stopped: reached " + reached[0] + " alive " + t.isAlive());
        try {
            t.stop(null);
        } catch (NullPointerException e) {
            Log.say("stop null: " + e.getMessage());
        }
    }
}
