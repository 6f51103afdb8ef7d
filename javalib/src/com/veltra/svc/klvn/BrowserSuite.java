package com.veltra.svc.klvn;

/**
 * The browser suite, entered from Java. The suite has no thread of its own:
 * {@link #launch} starts one Java thread that constructs the suite once, raises
 * it to run level 3, starts the root view and then runs the suite's event loop
 * until the suite is stopped. Other threads steer the loop only through the
 * request methods, which set a request and wake the loop.
 *
 * <p>Run levels: -1 not started, 0 the core, 1 the services, 2 the toolkit,
 * 3 the applications.
 */
public final class BrowserSuite {
    private static boolean sConstructed;

    private Thread fThread;
    private boolean fStarted;
    private boolean fEnded;
    private Throwable fFailure;

    private BrowserSuite() {
    }

    // The suite's entry natives. Those that run suite code are called on the
    // loop's thread, or while no loop runs.
    private static native void runConstructors();

    private static native void start();

    private static native void runLoop();

    private native void startRootView();

    private native void setScreen(BrowserScreen screen);

    /** Asks the loop to move to a run level (-1..3; others are ignored). */
    public native void requestRunLevel(int level);

    /**
     * Asks the loop to reset: the root view goes, the suite drops to the level
     * and comes back to 3 with a new root view.
     */
    public native void reset(int level);

    /** Stops the suite; returns once every level is down and the loop returned. */
    public native void stop();

    /** Tears the root view down and quits the applications. */
    public native void stopRootView(int reason);

    public native void suspend();

    public native void resume();

    public static native void idle();

    public static native int isAvailable();

    /**
     * The loop's observers: 0 the run level, 1 the loop's passes after a wait,
     * 2 the steps that dispatched, 3 the root views made, 4 whether the loop
     * runs, 5 whether the browser application exists.
     */
    public static native int counter(int which);

    /**
     * The toolkit's demo scene that the boot text names ("ui-scene=NAME"): the
     * root view then launches it in place of the browser. "" when there is none.
     */
    public static native String bootScene();

    /** The run-level transitions since the last call ("+n" up, "-n" down). */
    public static native String takeLevelLog();

    /**
     * Starts the suite on a thread of its own and returns once it stands at run
     * level 3 with its root view, its loop about to run. The screen (which may
     * be null) is recorded first; a screen of the wrong shape is refused with an
     * IllegalArgumentException, and nothing starts.
     */
    public static BrowserSuite launch(BrowserScreen screen) throws InterruptedException {
        final BrowserSuite suite = new BrowserSuite();
        synchronized (BrowserSuite.class) {
            if (!sConstructed) {
                runConstructors();
                sConstructed = true;
            }
        }
        if (screen != null) {
            suite.setScreen(screen);
        }
        suite.fThread = new Thread(new Runnable() {
            public void run() {
                suite.loopThread();
            }
        }, "BrowserSuite");
        suite.fThread.start();
        synchronized (suite) {
            while (!suite.fStarted) {
                suite.wait();
            }
        }
        return suite;
    }

    /**
     * Raises the suite to run level 3 on the calling thread without running
     * its loop; {@link #stop} then takes the levels down on the caller's thread.
     */
    public static BrowserSuite startWithoutLoop(BrowserScreen screen) {
        BrowserSuite suite = new BrowserSuite();
        synchronized (BrowserSuite.class) {
            if (!sConstructed) {
                runConstructors();
                sConstructed = true;
            }
        }
        if (screen != null) {
            suite.setScreen(screen);
        }
        start();
        suite.fStarted = true;
        return suite;
    }

    /** A handle for the request methods, for threads that did not start the suite. */
    public static BrowserSuite requester() {
        return new BrowserSuite();
    }

    private void loopThread() {
        try {
            start();
            startRootView();
        } catch (Throwable t) {
            fFailure = t;
        }
        synchronized (this) {
            fStarted = true;
            notifyAll();
        }
        try {
            if (fFailure == null) {
                runLoop();
            }
        } catch (Throwable t) {
            fFailure = t;
        }
        synchronized (this) {
            fEnded = true;
            notifyAll();
        }
    }

    /** Stops the suite and waits for its thread to end. */
    public void shutdown() throws InterruptedException {
        stop();
        if (fThread != null) {
            fThread.join();
        }
    }

    /** Whether the loop's thread has returned from the loop. */
    public synchronized boolean hasEnded() {
        return fEnded;
    }

    /** What ended the suite's thread abnormally, or null. */
    public Throwable getFailure() {
        return fFailure;
    }
}
