package com.veltra.svc.klvn;

/**
 * The browser service of the handset: one instance, which owns the
 * connection manager that the browser suite's networking asks for, opens
 * URLs in the suite and takes the streaming URLs the suite hands back.
 */
public class WAPSvcProc {
    private static WAPSvcProc sInstance;
    private static ConnectionManager sConnectionManager;
    private String fLastRtspUrl;
    private int fRtspUrls;
    private static int sProvisioningLaunches;
    private int fQuitCommands;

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

    /** Opens the URL in the browser suite ("app:browser" starts the browser). */
    public native void openURL(String url);

    /** Starts the browser suite's cycle proxy application. */
    public static native void launchCycleProxy();

    /** Redraws the cycle proxy application, or does so once it next runs. */
    public static native void refreshCycleProxy();

    /** Lets the browser suite hand content of this MIME type to the handset. */
    public static native void registerMimeType(String mimeType);

    /** Takes the MIME type's registration back. */
    public static native void unregisterMimeType(String mimeType);

    /** The browser came back to its root: the browser service is to quit. */
    public synchronized void sendQuitCommand() {
        fQuitCommands++;
    }

    /** How many times the suite asked the browser service to quit. */
    public synchronized int quitCommands() {
        return fQuitCommands;
    }

    /** Brings the browser up for a provisioning session that the suite started. */
    public static synchronized void launchBrowserXletForProv() {
        sProvisioningLaunches++;
    }

    /** How many provisioning launches the suite asked for. */
    public static synchronized int provisioningLaunches() {
        return sProvisioningLaunches;
    }

    /** A streaming URL the suite cannot play, for the handset's media player. */
    public synchronized void handleRTSPURL(String url) {
        fLastRtspUrl = url;
        fRtspUrls++;
    }

    /** The last streaming URL handed over, or null. */
    public synchronized String lastRTSPURL() {
        return fLastRtspUrl;
    }

    /** How many streaming URLs were handed over. */
    public synchronized int rtspURLs() {
        return fRtspUrls;
    }
}
