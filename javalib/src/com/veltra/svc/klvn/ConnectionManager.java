package com.veltra.svc.klvn;

/**
 * The handset's side of the browser suite's networking: the bearers the suite
 * may use. The suite reaches this object through
 * {@link WAPSvcProc#getConnectionManagerInstance}; when it has dealt with a
 * bearer going down, it says so through {@link #goingDownEventProcessed}.
 */
public class ConnectionManager {
    private int fGoingDownEvents;
    private int fLastBearer = -1;
    private int fLastNap = -1;

    ConnectionManager() {
    }

    /** The number of bearers of the device (3). */
    public static native int getBearerCount();

    /** The bearer's name, or null for an index outside the table. */
    public static native String getBearerName(int index);

    /** The suite has processed the bearer's going down. */
    public synchronized void goingDownEventProcessed(int bearer, int nap) {
        fGoingDownEvents++;
        fLastBearer = bearer;
        fLastNap = nap;
        notifyAll();
    }

    /** How many going-down events the suite has processed. */
    public synchronized int goingDownEvents() {
        return fGoingDownEvents;
    }

    /** The bearer and the access point of the last one processed (-1 before any). */
    public synchronized int lastGoingDownBearer() {
        return fLastBearer;
    }

    public synchronized int lastGoingDownNap() {
        return fLastNap;
    }
}
