package com.veltra.net.url;

/** Base64 of RFC 2045, for the basic authentication field. */
final class Base64 {
    private Base64() {}

    private static final String DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    static String encode(byte[] b) {
        StringBuffer out = new StringBuffer((b.length + 2) / 3 * 4);
        for (int i = 0; i < b.length; i += 3) {
            int v = (b[i] & 255) << 16 | (i + 1 < b.length ? (b[i + 1] & 255) << 8 : 0) | (i + 2 < b.length ? b[i + 2] & 255 : 0);
            out.append(DIGITS.charAt(v >> 18 & 63)).append(DIGITS.charAt(v >> 12 & 63));
            out.append(i + 1 < b.length ? DIGITS.charAt(v >> 6 & 63) : '=');
            out.append(i + 2 < b.length ? DIGITS.charAt(v & 63) : '=');
        }
        return out.toString();
    }
}
