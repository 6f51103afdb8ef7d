package com.veltra.svc.klvn;

/**
 * The browser's window on the handset: one instance, told each time the
 * browser suite changed the screen it draws into.
 */
public class WAPBrowser {
    private static WAPBrowser sInstance;
    private int fRepaints;

    private WAPBrowser() {
    }

    public static synchronized WAPBrowser getInstance() {
        if (sInstance == null) sInstance = new WAPBrowser();
        return sInstance;
    }

    /** The suite drew into its screen: what it shows is new. */
    public synchronized void repaintBrowser() {
        fRepaints++;
        notifyAll();
    }

    /** How many times the suite changed the screen. */
    public synchronized int repaints() {
        return fRepaints;
    }
}
