package java.net;

import java.io.UnsupportedEncodingException;

/**
 * The character classes of URI text, and quoting, decoding and comparing of components. A class
 * is a set of ASCII characters; ESCAPED in a class also lets escape pairs and "other" characters
 * (non-ASCII, neither control nor space) through.
 */
final class URIQuote {
    private URIQuote() {}

    static final String ALPHA = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static final String DIGIT = "0123456789";
    static final String ALPHANUM = ALPHA + DIGIT;
    static final String MARK = "-_.!~*'()";
    static final String UNRESERVED = ALPHANUM + MARK;
    static final String RESERVED = ";/?:@&=+$,[]";
    static final String PUNCT = ",;:$&+=";
    static final String ESCAPED = "%";
    static final String URIC = RESERVED + UNRESERVED + ESCAPED;
    static final String PCHAR = UNRESERVED + ESCAPED + ";:@&=+$,";
    static final String PATH = PCHAR + "/";
    static final String USERINFO = UNRESERVED + ESCAPED + ";:&=+$,";
    static final String REG_NAME = UNRESERVED + ESCAPED + "$,;:@&=+";
    static final String SERVER = USERINFO + ALPHANUM + "-.:@[]";
    static final String SCHEME = ALPHA + DIGIT + "+-.";

    static boolean other(char c) {
        return c >= 0x80 && !Character.isSpaceChar(c) && !Character.isISOControl(c);
    }

    static boolean in(char c, String set) {
        if (c >= 0x80) return set.indexOf('%') >= 0 && other(c);
        return c != '%' && set.indexOf(c) >= 0;
    }

    static int hex(char c) {
        return Character.digit(c, 16) >= 0 && c < 0x80 ? Character.digit(c, 16) : -1;
    }

    private static final char[] HEX = "0123456789ABCDEF".toCharArray();

    static void escape(StringBuffer b, int octet) {
        b.append('%').append(HEX[(octet >> 4) & 15]).append(HEX[octet & 15]);
    }

    static byte[] utf8(String s) {
        try {
            return s.getBytes("UTF-8");
        } catch (UnsupportedEncodingException e) {
            throw new InternalError("UTF-8");
        }
    }

    /**
     * The text with every character that is not in the set quoted as UTF-8 escapes; "%" is always
     * quoted, and so are non-ASCII control and space characters.
     */
    static String quote(String s, String set) {
        StringBuffer b = null;
        int n = s.length();
        for (int i = 0; i < n; i++) {
            char c = s.charAt(i);
            boolean keep = c < 0x80 ? c != '%' && set.indexOf(c) >= 0 : other(c);
            if (keep) {
                if (b != null) b.append(c);
                continue;
            }
            if (b == null) b = new StringBuffer(s.substring(0, i));
            int end = i + 1;
            if (c >= 0xD800 && c <= 0xDBFF && end < n && s.charAt(end) >= 0xDC00 && s.charAt(end) <= 0xDFFF) end++;
            byte[] bytes = utf8(s.substring(i, end));
            for (int k = 0; k < bytes.length; k++) escape(b, bytes[k] & 255);
            i = end - 1;
        }
        return b == null ? s : b.toString();
    }

    /** Every "other" character of the text as UTF-8 escapes. */
    static String encodeOther(String s) {
        for (int i = 0; i < s.length(); i++)
            if (s.charAt(i) >= 0x80) {
                StringBuffer b = new StringBuffer(s.substring(0, i));
                byte[] bytes = utf8(s.substring(i));
                for (int k = 0; k < bytes.length; k++) {
                    int v = bytes[k] & 255;
                    if (v >= 0x80) escape(b, v);
                    else b.append((char) v);
                }
                return b.toString();
            }
        return s;
    }

    /** The escape pairs of the text decoded as UTF-8 (a bad sequence becomes U+FFFD). */
    static String decode(String s) {
        if (s == null || s.indexOf('%') < 0) return s;
        StringBuffer b = new StringBuffer(s.length());
        int n = s.length(), i = 0;
        boolean bracketed = false; // an IPv6 host's zone keeps its escapes
        while (i < n) {
            char c = s.charAt(i);
            if (c == '[') bracketed = true;
            else if (c == ']') bracketed = false;
            if (c != '%' || bracketed) {
                b.append(c);
                i++;
                continue;
            }
            java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
            while (i + 2 < n && s.charAt(i) == '%' && hex(s.charAt(i + 1)) >= 0 && hex(s.charAt(i + 2)) >= 0) {
                bytes.write(hex(s.charAt(i + 1)) * 16 + hex(s.charAt(i + 2)));
                i += 3;
            }
            if (bytes.size() == 0) {
                b.append(c);
                i++;
                continue;
            }
            try {
                b.append(new String(bytes.toByteArray(), "UTF-8"));
            } catch (UnsupportedEncodingException e) {
                throw new InternalError("UTF-8");
            }
        }
        return b.toString();
    }

    /** The URI text the multi-part constructors build before parsing it. */
    static String build(String scheme, String authority, String userInfo, String host, int port, String path,
                        String query, String fragment) {
        StringBuffer b = new StringBuffer();
        if (scheme != null) b.append(scheme).append(':');
        if (host != null) {
            b.append("//");
            if (userInfo != null) b.append(quote(userInfo, USERINFO));
            if (userInfo != null) b.append('@');
            boolean bracket = host.indexOf(':') >= 0 && !host.startsWith("[") && !host.endsWith("]");
            if (bracket) b.append('[');
            b.append(host);
            if (bracket) b.append(']');
            if (port != -1) b.append(':').append(port);
        } else if (authority != null) {
            b.append("//");
            int open = authority.indexOf('['), close = authority.indexOf(']');
            if (open >= 0 && close > open) {
                b.append(quote(authority.substring(0, open), REG_NAME + "@"));
                b.append(authority.substring(open, close + 1));
                b.append(quote(authority.substring(close + 1), REG_NAME + "@"));
            } else {
                b.append(quote(authority, REG_NAME + "@"));
            }
        }
        if (path != null) b.append(quote(path, PATH));
        if (query != null) b.append('?').append(quote(query, URIC));
        if (fragment != null) b.append('#').append(quote(fragment, URIC));
        return b.toString();
    }

    static String opaque(String scheme, String ssp, String fragment) {
        StringBuffer b = new StringBuffer();
        if (scheme != null) b.append(scheme).append(':');
        if (ssp != null) b.append(quote(ssp, URIC));
        if (fragment != null) b.append('#').append(quote(fragment, URIC));
        return b.toString();
    }

    static boolean equal(String a, String b) {
        return a == null ? b == null : a.equals(b);
    }

    static boolean equalIgnoringCase(String a, String b) {
        return a == null ? b == null : b != null && a.equalsIgnoreCase(b);
    }

    /** Equal texts, the hex digits of escape pairs compared without case. */
    static boolean equalEscaped(String a, String b) {
        if (a == null || b == null) return a == b;
        int n = a.length();
        if (b.length() != n) return false;
        for (int i = 0; i < n; i++) {
            char x = a.charAt(i), y = b.charAt(i);
            if (x != y) return false;
            if (x == '%' && i + 2 < n) {
                if (Character.toLowerCase(a.charAt(i + 1)) != Character.toLowerCase(b.charAt(i + 1))) return false;
                if (Character.toLowerCase(a.charAt(i + 2)) != Character.toLowerCase(b.charAt(i + 2))) return false;
                i += 2;
            }
        }
        return true;
    }

    static int hash(int h, String s) {
        if (s == null) return h;
        if (s.indexOf('%') < 0) return h * 127 + s.hashCode();
        int v = 0;
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c == '%' && i + 2 < s.length()) {
                v = 31 * v + '%';
                v = 31 * v + Character.toUpperCase(s.charAt(i + 1));
                v = 31 * v + Character.toUpperCase(s.charAt(i + 2));
                i += 2;
            } else {
                v = 31 * v + c;
            }
        }
        return h * 127 + v;
    }

    static int hashIgnoringCase(int h, String s) {
        if (s == null) return h;
        for (int i = 0; i < s.length(); i++) h = 31 * h + Character.toLowerCase(s.charAt(i));
        return h;
    }

    static int compare(String a, String b) {
        if (a == b) return 0;
        if (a == null) return -1;
        if (b == null) return 1;
        return a.compareTo(b);
    }

    /** The order of compare, the hex digits of escape pairs taken without case. */
    static int compareEscaped(String a, String b) {
        if (a == b) return 0;
        if (a == null) return -1;
        if (b == null) return 1;
        int n = Math.min(a.length(), b.length());
        for (int i = 0; i < n; i++) {
            char x = a.charAt(i), y = b.charAt(i);
            if (x == '%' && y == '%' && i + 2 < n) {
                for (int k = 1; k <= 2; k++) {
                    int d = Character.toLowerCase(a.charAt(i + k)) - Character.toLowerCase(b.charAt(i + k));
                    if (d != 0) return d;
                }
                i += 2;
                continue;
            }
            if (x != y) return x - y;
        }
        return a.length() - b.length();
    }

    static int compareIgnoringCase(String a, String b) {
        if (a == b) return 0;
        if (a == null) return -1;
        if (b == null) return 1;
        return a.compareToIgnoreCase(b);
    }
}
