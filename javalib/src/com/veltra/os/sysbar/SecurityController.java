package com.veltra.os.sysbar;

/**
 * The status bar's secure-connection icon: shown or hidden; each change is
 * counted.
 */
public final class SecurityController {
    private static boolean sShown;
    private static int sChanges;

    private SecurityController() {
    }

    public static synchronized void showSecurityIcon(boolean shown) {
        sShown = shown;
        sChanges++;
    }

    public static synchronized boolean isShown() {
        return sShown;
    }

    /** How many times the icon was set. */
    public static synchronized int changes() {
        return sChanges;
    }
}
