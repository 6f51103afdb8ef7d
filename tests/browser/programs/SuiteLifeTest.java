import com.veltra.svc.klvn.BrowserScreen;
import com.veltra.svc.klvn.BrowserSuite;
import com.veltra.svc.klvn.SuiteEvents;

// The browser suite started, steered and stopped from Java: run-level transitions as the loop
// reports them, events posted from another thread, refused requests and screens, stops with and
// without a running loop. Prints a transcript (compared with SuiteLifeTest.expected).
public class SuiteLifeTest {
    static final int LEVEL = 0, WAKES = 1, DISPATCHED = 2, ROOT_VIEWS = 3, LOOP_RUNS = 4;

    static void say(String line) {
        System.out.println(line);
    }

    // Waits (bounded) until the counter reaches the value; the transcript shows a miss.
    static boolean await(int which, int value) throws InterruptedException {
        for (int i = 0; i < 2000; i++) {
            if (BrowserSuite.counter(which) == value) return true;
            Thread.sleep(5);
        }
        return false;
    }

    static boolean awaitAtLeast(int which, int value) throws InterruptedException {
        for (int i = 0; i < 2000; i++) {
            if (BrowserSuite.counter(which) >= value) return true;
            Thread.sleep(5);
        }
        return false;
    }

    static void levels(String what) {
        say(what + ": level " + BrowserSuite.counter(LEVEL) + " [" + BrowserSuite.takeLevelLog()
                + "]");
    }

    static void refusedScreen(String what, BrowserScreen screen) throws InterruptedException {
        try {
            BrowserSuite.launch(screen);
            say("screen " + what + ": accepted");
        } catch (IllegalArgumentException e) {
            say("screen " + what + ": refused");
        }
    }

    public static void main(String[] args) throws Exception {
        say("available " + BrowserSuite.isAvailable());
        levels("before start");

        // A stop before anything started returns at once.
        BrowserSuite.requester().stop();
        levels("stop before start");

        refusedScreen("without pixels", new BrowserScreen(null, 8, 4, 4));
        refusedScreen("stride below width x 2", new BrowserScreen(new short[64], 6, 4, 4));
        refusedScreen("too high for its pixels", new BrowserScreen(new short[15], 8, 4, 4));
        refusedScreen("of no width", new BrowserScreen(new short[16], 8, 0, 4));
        levels("after refused screens");

        BrowserScreen screen = new BrowserScreen(new short[180 * 208], 360, 176, 208);
        BrowserSuite suite = BrowserSuite.launch(screen);
        levels("launched");
        say("root views " + BrowserSuite.counter(ROOT_VIEWS) + ", loop runs "
                + await(LOOP_RUNS, 1));

        // Another thread posts while the loop steps.
        final int posts = 10000;
        int dispatchedBefore = BrowserSuite.counter(DISPATCHED);
        Thread poster = new Thread(new Runnable() {
            public void run() {
                // In bursts, so that the queue never holds more than the suite's heap takes.
                for (int i = 0; i < posts; i++) {
                    SuiteEvents.postNetworkEvent22(i);
                    if (i % 500 == 499) Thread.yield();
                }
            }
        }, "poster");
        poster.start();
        poster.join();
        boolean all = await(DISPATCHED, dispatchedBefore + posts);
        int wakes = BrowserSuite.counter(WAKES);
        Thread.sleep(300);
        int extra = BrowserSuite.counter(WAKES) - wakes;
        if (!all) say("dispatched " + (BrowserSuite.counter(DISPATCHED) - dispatchedBefore));
        say("posted " + posts + ", all dispatched " + all + ", passes after idle <= 1 "
                + (extra <= 1));

        // A request to the current level wakes the loop and changes nothing.
        int w = BrowserSuite.counter(WAKES);
        suite.requestRunLevel(3);
        say("woken " + awaitAtLeast(WAKES, w + 1));
        Thread.sleep(50);
        levels("request of the current level");
        suite.requestRunLevel(2);
        await(LEVEL, 2);
        levels("3 to 2");
        suite.requestRunLevel(3);
        await(LEVEL, 3);
        levels("up to 3");
        suite.requestRunLevel(1);
        await(LEVEL, 1);
        levels("3 to 1");
        suite.requestRunLevel(3);
        await(LEVEL, 3);
        levels("1 to 3");

        // Levels outside -1..3 are refused: nothing stored, the loop not woken.
        w = BrowserSuite.counter(WAKES);
        suite.requestRunLevel(7);
        suite.requestRunLevel(-5);
        suite.reset(9);
        suite.reset(-2);
        Thread.sleep(100);
        say("woken by refused requests " + (BrowserSuite.counter(WAKES) != w));
        levels("7, -5, reset 9, reset -2");
        suite.requestRunLevel(2);
        await(LEVEL, 2);
        levels("then 2");
        suite.requestRunLevel(3);
        await(LEVEL, 3);
        levels("back to 3");

        // A reset to level 1: the root view goes, levels 3 and 2 go down and come back.
        int views = BrowserSuite.counter(ROOT_VIEWS);
        suite.reset(1);
        say("new root view " + await(ROOT_VIEWS, views + 1));
        levels("reset to 1");

        // Posts from Java keep flowing after the reset.
        int before = BrowserSuite.counter(DISPATCHED);
        SuiteEvents.postEvent6();
        SuiteEvents.postNetworkEvent21(1);
        say("dispatched after reset " + await(DISPATCHED, before + 2));

        // The stop returns once every group stopped and the loop returned to Java.
        suite.stop();
        levels("stopped");
        say("loop runs " + BrowserSuite.counter(LOOP_RUNS));
        suite.shutdown();
        say("thread ended " + suite.hasEnded() + ", failure " + suite.getFailure());
        // A stop of a suite that stopped already returns at once.
        suite.stop();
        levels("stopped again");

        // Events are refused below run level 0.
        before = BrowserSuite.counter(DISPATCHED);
        SuiteEvents.postEvent6();
        say("events after the stop dispatched " + (BrowserSuite.counter(DISPATCHED) - before));

        // Started without a loop: the stop takes the levels down on this thread.
        BrowserSuite here = BrowserSuite.startWithoutLoop(null);
        levels("started without a loop");
        here.stop();
        levels("stopped without a loop");

        // A second launch makes the loop's semaphores anew.
        BrowserSuite again = BrowserSuite.launch(screen);
        levels("launched again");
        say("loop runs " + await(LOOP_RUNS, 1));
        again.shutdown();
        levels("shut down again");
        say("done");
    }
}
