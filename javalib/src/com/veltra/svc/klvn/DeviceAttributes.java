package com.veltra.svc.klvn;

/**
 * What the browser suite asks about the device: its client id, which the
 * platform sets once it knows it (none until then), and the names of the
 * languages of its locales, each in its own language.
 */
public final class DeviceAttributes {
    private static byte[] sClientId;
    private static String sSubscriberNumber;

    private DeviceAttributes() {
    }

    /** The client id's bytes, or null while the platform has set none. */
    public static synchronized byte[] getClientId() {
        return sClientId;
    }

    public static synchronized void setClientId(byte[] id) {
        sClientId = id == null ? null : (byte[]) id.clone();
    }

    /**
     * The subscriber's own number ("+4917012345", digits after an optional
     * "+"), or null while the platform knows none; the flag asks for the
     * number of the SMS bearer (the only one this device has).
     */
    public static synchronized String getSubscriberNumber(boolean forSms) {
        return sSubscriberNumber;
    }

    public static synchronized void setSubscriberNumber(String number) {
        sSubscriberNumber = number;
    }

    /** The locale the user interface runs in ("en_GB", "en_GB_CN", ...). */
    public static native void setLocale(String locale);

    /** The characters the symbol picker offers; only the first text counts. */
    public static native void setSymbolPickerText(byte[] text);

    private static final String[] LANGUAGES = {
        "en", "English", "de", "Deutsch", "fr", "Fran\u00e7ais", "es", "Espa\u00f1ol",
        "it", "Italiano", "zh", "\u4e2d\u6587",
    };

    /** The language of a locale ("de_DE") in that language, or null for another language. */
    public static String getLocaleDisplayLanguage(String locale) {
        if (locale == null || locale.length() < 2) return null;
        String language = locale.substring(0, 2);
        for (int i = 0; i < LANGUAGES.length; i += 2)
            if (LANGUAGES[i].equals(language)) return LANGUAGES[i + 1];
        return null;
    }
}
