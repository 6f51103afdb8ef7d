import com.veltra.svc.klvn.BrowserSuite;
import com.veltra.svc.klvn.SuiteEvents;

// Hand-offs from this thread to another one, N times (arguments: suite|java N): an event posted
// to the browser suite until its loop (on its own thread) has dispatched it, or a Java
// wait/notify hand-off to a waiting thread until it has taken the token. Both wait for the other
// thread the same way (yielding), and both runs start the suite and the waiter, so that the
// difference of two runs' times over the difference of their counts is the cost of one.
public class LoopWake {
    static final Object lock = new Object();
    static boolean posted;
    static volatile int taken;

    static void suite(int n) {
        for (int i = 0; i < n; i++) {
            int before = BrowserSuite.counter(2);
            SuiteEvents.postNetworkEvent22(i);
            while (BrowserSuite.counter(2) == before)
                Thread.yield();
        }
    }

    static void java(int n) {
        for (int i = 0; i < n; i++) {
            int before = taken;
            synchronized (lock) {
                posted = true;
                lock.notify();
            }
            while (taken == before)
                Thread.yield();
        }
    }

    public static void main(String[] args) throws Exception {
        boolean suiteSide = args[0].equals("suite");
        int n = Integer.parseInt(args[1]);
        BrowserSuite s = BrowserSuite.launch(null);
        Thread waiter = new Thread(new Runnable() {
            public void run() {
                for (;;) {
                    synchronized (lock) {
                        while (!posted) {
                            try {
                                lock.wait();
                            } catch (InterruptedException e) {
                                return;
                            }
                        }
                        posted = false;
                    }
                    taken++;
                }
            }
        }, "waiter");
        waiter.setDaemon(true);
        waiter.start();
        if (suiteSide)
            suite(n);
        else
            java(n);
        s.shutdown();
        System.out.println(n + " hand-offs");
        System.exit(0);
    }
}
