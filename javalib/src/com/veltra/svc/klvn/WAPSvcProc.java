package com.veltra.svc.klvn;

/**
 * The browser service of the handset: one instance, which owns the
 * connection manager that the browser suite's networking asks for.
 */
public class WAPSvcProc {
    private static WAPSvcProc sInstance;
    private static ConnectionManager sConnectionManager;

    private WAPSvcProc() {
    }

    public static synchronized WAPSvcProc getInstance() {
        if (sInstance == null) sInstance = new WAPSvcProc();
        return sInstance;
    }

    public static synchronized ConnectionManager getConnectionManagerInstance() {
        if (sConnectionManager == null) sConnectionManager = new ConnectionManager();
        return sConnectionManager;
    }
}
