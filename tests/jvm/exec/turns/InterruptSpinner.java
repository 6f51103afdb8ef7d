/**
 * A thread spins until it sees itself interrupted; the main thread, spinning too until that
 * thread has started, interrupts it.
 */
public class InterruptSpinner {
    static volatile boolean started;

    public static void main(String[] args) throws InterruptedException {
        Thread t = new Thread() {
            public void run() {
                started = true;
                while (!Thread.currentThread().isInterrupted()) {
                }
                System.out.println("the spinner saw its interrupt: " + Thread.interrupted()
                        + ", then " + Thread.currentThread().isInterrupted());
            }
        };
        t.start();
        while (!started) {
        }
        t.interrupt();
        t.join();
        System.out.println("joined");
    }
}
