package java.net;

import java.io.UnsupportedEncodingException;

/** Decodes application/x-www-form-urlencoded text. */
public class URLDecoder {
    public URLDecoder() {}

    /** @deprecated the platform's encoding, UTF-8 on the handset. */
    public static String decode(String s) {
        try {
            return decode(s, "UTF-8");
        } catch (UnsupportedEncodingException e) {
            throw new InternalError("UTF-8");
        }
    }

    public static String decode(String s, String enc) throws UnsupportedEncodingException {
        if (enc.length() == 0) throw new UnsupportedEncodingException("URLDecoder: empty string enc parameter");
        StringBuffer out = new StringBuffer(s.length());
        int n = s.length(), i = 0;
        boolean changed = false;
        while (i < n) {
            char c = s.charAt(i);
            if (c == '+') {
                out.append(' ');
                i++;
                changed = true;
            } else if (c == '%') {
                byte[] bytes = new byte[(n - i) / 3];
                int k = 0;
                while (i < n && s.charAt(i) == '%') {
                    if (i + 2 >= n) throw new IllegalArgumentException("URLDecoder: Incomplete trailing escape (%) pattern");
                    int hi = Character.digit(s.charAt(i + 1), 16), lo = Character.digit(s.charAt(i + 2), 16);
                    if (hi < 0 || lo < 0)
                        throw new IllegalArgumentException("URLDecoder: Illegal hex characters in escape (%) pattern - "
                                                           + s.substring(i + 1, i + 3));
                    bytes[k++] = (byte) (hi * 16 + lo);
                    i += 3;
                }
                out.append(new String(bytes, 0, k, enc));
                changed = true;
            } else {
                out.append(c);
                i++;
            }
        }
        return changed ? out.toString() : s;
    }
}
