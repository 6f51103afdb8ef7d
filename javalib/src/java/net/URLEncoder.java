package java.net;

import java.io.UnsupportedEncodingException;

/** The application/x-www-form-urlencoded form of a text. */
public class URLEncoder {
    private URLEncoder() {}

    /** @deprecated the platform's encoding, UTF-8 on the handset. */
    public static String encode(String s) {
        try {
            return encode(s, "UTF-8");
        } catch (UnsupportedEncodingException e) {
            throw new InternalError("UTF-8");
        }
    }

    /** Letters, digits and ".-*_" stay, a space becomes "+", every other byte "%XY". */
    public static String encode(String s, String enc) throws UnsupportedEncodingException {
        if (enc == null) throw new NullPointerException("charsetName");
        "".getBytes(enc);
        StringBuffer out = null;
        int n = s.length();
        for (int i = 0; i < n; i++) {
            char c = s.charAt(i);
            if (c < 0x80 && (Character.isLetterOrDigit(c) || ".-*_".indexOf(c) >= 0)) {
                if (out != null) out.append(c);
                continue;
            }
            if (out == null) out = new StringBuffer(s.substring(0, i));
            if (c == ' ') {
                out.append('+');
                continue;
            }
            int end = i + 1;
            while (end < n) {
                char d = s.charAt(end);
                if (d < 0x80 && (Character.isLetterOrDigit(d) || ".-*_ ".indexOf(d) >= 0)) break;
                end++;
            }
            byte[] bytes = s.substring(i, end).getBytes(enc);
            for (int k = 0; k < bytes.length; k++) URIQuote.escape(out, bytes[k] & 255);
            i = end - 1;
        }
        return out == null ? s : out.toString();
    }
}
