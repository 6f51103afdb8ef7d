package com.veltra.svc.klvn;

/**
 * The browser's telephony links: calls and tones. Tones are sent only while a
 * call is placed: sending answers -1 when sent, 1 without a call, and 0 for a
 * text that holds other than the tone characters 0-9, *, #, A-D.
 */
public final class WTAI {
    private static WTAI sInstance;

    private String fCall;
    private String fTones = "";

    private WTAI() {
    }

    public static synchronized WTAI getInstance() {
        if (sInstance == null) sInstance = new WTAI();
        return sInstance;
    }

    public synchronized void wtaiMakeCall(String number) {
        fCall = number;
        fTones = "";
    }

    public synchronized void hangUp() {
        fCall = null;
    }

    public synchronized int wtaiSendDTMFTones(String tones) {
        for (int i = 0; i < tones.length(); i++)
            if ("0123456789*#ABCD".indexOf(tones.charAt(i)) < 0) return 0;
        if (fCall == null) return 1;
        fTones = fTones + tones;
        return -1;
    }

    /** The number called last (null when none or hung up) and the tones sent since. */
    public synchronized String call() {
        return fCall;
    }

    public synchronized String tonesSent() {
        return fTones;
    }
}
