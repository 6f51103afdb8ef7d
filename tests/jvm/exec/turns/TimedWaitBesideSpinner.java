/**
 * A thread waits on a monitor with a time-out that no notify ends, while the main thread spins
 * until the wait is over.
 */
public class TimedWaitBesideSpinner {
    static final Object lock = new Object();
    static volatile boolean done;

    public static void main(String[] args) {
        Thread t = new Thread() {
            public void run() {
                synchronized (lock) {
                    try {
                        lock.wait(20);
                    } catch (InterruptedException e) {
                        System.out.println("interrupted");
                    }
                }
                done = true;
            }
        };
        t.start();
        while (!done) {
        }
        System.out.println("the timed wait ended beside the spinner");
    }
}
