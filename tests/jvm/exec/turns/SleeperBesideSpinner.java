/**
 * A thread sleeps while the main thread spins until it wakes: above the spinner's priority (it
 * runs at once when started and when woken), then at the spinner's own.
 */
public class SleeperBesideSpinner {
    static volatile int woke;

    static void sleeper(int priority, final int naps) {
        woke = 0;
        Thread t = new Thread() {
            public void run() {
                for (int i = 0; i < naps; i++) {
                    try {
                        Thread.sleep(15);
                    } catch (InterruptedException e) {
                        System.out.println("interrupted");
                    }
                    woke++;
                }
            }
        };
        t.setPriority(priority);
        t.start();
        while (woke < naps) {
        }
        System.out.println("the sleeper at priority " + priority + " woke " + woke + " times");
    }

    public static void main(String[] args) {
        sleeper(Thread.MAX_PRIORITY, 3);
        sleeper(Thread.NORM_PRIORITY, 3);
    }
}
