package d;

/** Threads that sleep, wait and block, for the thread-status tests. */
public class Sleeper implements Runnable {
    public static final Object lock = new Object();
    public static final Object gate = new Object();
    public static volatile int started;
    private final int kind;

    public Sleeper(int kind) {
        this.kind = kind;
    }

    public void run() {
        synchronized (Sleeper.class) {
            started++;
        }
        try {
            if (kind == 0) {
                Thread.sleep(100000);
            } else if (kind == 1) {
                synchronized (gate) {
                    gate.wait();
                }
            } else {
                synchronized (lock) {
                    started++;
                }
            }
        } catch (InterruptedException e) {
        }
    }

    public static Thread start(int kind) {
        Thread t = new Thread(new Sleeper(kind));
        t.start();
        return t;
    }

    /** Spins in bytecode until the flag is cleared (for cooperative suspension). */
    public static volatile boolean spin = true;
    public static volatile int spins;

    public static class Spinner implements Runnable {
        public void run() {
            // Each yield is a system call, which moves the test's virtual time on.
            while (spin) {
                spins++;
                Thread.yield();
            }
        }
    }

    /** Below the caller's priority, so that the caller gets the processor back. */
    public static Thread startSpinner() {
        Thread t = new Thread(new Spinner());
        t.setPriority(Thread.MIN_PRIORITY);
        t.start();
        return t;
    }
}
