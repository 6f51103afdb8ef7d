package com.veltra.svc.klvn;

/**
 * Takes content that the browser suite hands over to the handset: one
 * launcher per hand-off, made for the content's URL and MIME type, which
 * receives its headers, its length, its bytes and how it ended. The bytes
 * are kept (up to a limit) for the application that shows the content.
 */
public class ContentServiceAppLauncher {
    private static final int KEEP_LIMIT = 65536;
    private static ContentServiceAppLauncher sLast;
    private static int sLaunchers;
    private static int sAcceptLimit = -1;

    private final String fUrl;
    private final String fType;
    private final StringBuffer fHeaders = new StringBuffer();
    private byte[] fData = new byte[0];
    private int fReceived;
    private int fWrites;
    private int fLength = -2;
    private int fStatus = -2;
    private boolean fCancelled;

    private ContentServiceAppLauncher(String url, String type) {
        fUrl = url;
        fType = type;
    }

    public static synchronized ContentServiceAppLauncher newLauncher(String url, String mimeType) {
        sLast = new ContentServiceAppLauncher(url, mimeType);
        sLaunchers++;
        return sLast;
    }

    /** The launcher made last, or null. */
    public static synchronized ContentServiceAppLauncher last() {
        return sLast;
    }

    /** How many launchers were made. */
    public static synchronized int launchers() {
        return sLaunchers;
    }

    /** The most bytes a launcher takes before it refuses more; -1 for no limit. */
    public static synchronized void setAcceptLimit(int limit) {
        sAcceptLimit = limit;
    }

    public synchronized void addHeader(String name, String value) {
        fHeaders.append(name).append(": ").append(value).append('\n');
    }

    public synchronized void startContent(int length) {
        fLength = length;
    }

    public synchronized boolean writeContent(byte[] data, int length) {
        fWrites++;
        if (length < 0 || length > data.length) return false;
        int keep = Math.min(length, KEEP_LIMIT - fData.length);
        if (keep > 0) {
            byte[] more = new byte[fData.length + keep];
            System.arraycopy(fData, 0, more, 0, fData.length);
            System.arraycopy(data, 0, more, fData.length, keep);
            fData = more;
        }
        fReceived += length;
        return sAcceptLimit < 0 || fReceived < sAcceptLimit;
    }

    public synchronized void finishContent(int status) {
        fStatus = status;
    }

    public synchronized void cancelContent() {
        fCancelled = true;
    }

    public String url() {
        return fUrl;
    }

    public String mimeType() {
        return fType;
    }

    public synchronized String headers() {
        return fHeaders.toString();
    }

    /** The bytes received (the first 64 KiB). */
    public synchronized byte[] data() {
        return fData;
    }

    public synchronized int received() {
        return fReceived;
    }

    public synchronized int writes() {
        return fWrites;
    }

    /** The length given at the start; -2 before the start. */
    public synchronized int length() {
        return fLength;
    }

    /** The status given at the finish; -2 before the finish. */
    public synchronized int status() {
        return fStatus;
    }

    public synchronized boolean cancelled() {
        return fCancelled;
    }
}
