package java.util;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.io.PrintWriter;

/**
 * Text keys and values with a table of defaults behind them, read and written as ISO-8859-1
 * lines "key=value" with backslash escapes, \\uXXXX for other characters and a trailing backslash
 * continuing a line.
 */
public class Properties extends Hashtable {
    protected Properties defaults;

    public Properties() { this(null); }
    public Properties(Properties defaults) { this.defaults = defaults; }

    public synchronized Object setProperty(String key, String value) { return put(key, value); }

    public String getProperty(String key) {
        Object v = super.get(key);
        String s = v instanceof String ? (String) v : null;
        return s == null && defaults != null ? defaults.getProperty(key) : s;
    }

    public String getProperty(String key, String defaultValue) {
        String v = getProperty(key);
        return v == null ? defaultValue : v;
    }

    public Enumeration propertyNames() {
        Hashtable all = new Hashtable();
        collect(all);
        return all.keys();
    }

    private synchronized void collect(Hashtable into) {
        if (defaults != null) defaults.collect(into);
        for (Enumeration e = keys(); e.hasMoreElements();) {
            Object k = e.nextElement();
            into.put(k, get(k));
        }
    }

    public void list(PrintStream out) {
        out.println("-- listing properties --");
        Hashtable all = new Hashtable();
        collect(all);
        for (Enumeration e = all.keys(); e.hasMoreElements();) {
            String key = (String) e.nextElement();
            out.println(key + "=" + shortened((String) all.get(key)));
        }
    }

    public void list(PrintWriter out) {
        out.println("-- listing properties --");
        Hashtable all = new Hashtable();
        collect(all);
        for (Enumeration e = all.keys(); e.hasMoreElements();) {
            String key = (String) e.nextElement();
            out.println(key + "=" + shortened((String) all.get(key)));
        }
    }

    private static String shortened(String value) {
        return value.length() > 40 ? value.substring(0, 37) + "..." : value;
    }

    // ---- reading ----

    private static boolean isWhite(char c) { return c == ' ' || c == '\t' || c == '\f'; }

    /** Reads one natural line of ISO-8859-1 text without its terminator; null at the end. */
    private static String readLine(InputStream in, int[] pushed) throws IOException {
        StringBuffer b = new StringBuffer();
        int c = pushed[0] >= 0 ? pushed[0] : in.read();
        pushed[0] = -1;
        if (c < 0) return null;
        while (c >= 0 && c != '\n' && c != '\r') {
            b.append((char) c);
            c = in.read();
        }
        if (c == '\r') {
            int d = in.read();
            if (d != '\n') pushed[0] = d;
        }
        return b.toString();
    }

    private static boolean continues(String line) {
        int n = 0;
        for (int i = line.length() - 1; i >= 0 && line.charAt(i) == '\\'; i--) n++;
        return (n & 1) == 1;
    }

    public synchronized void load(InputStream in) throws IOException {
        int[] pushed = { -1 };
        for (String line; (line = readLine(in, pushed)) != null;) {
            int start = 0;
            while (start < line.length() && isWhite(line.charAt(start))) start++;
            if (start == line.length()) continue;
            char first = line.charAt(start);
            if (first == '#' || first == '!') continue;
            StringBuffer logical = new StringBuffer(line.substring(start));
            while (continues(logical.toString())) {
                logical.setLength(logical.length() - 1);
                String next = readLine(in, pushed);
                if (next == null) break;
                int s = 0;
                while (s < next.length() && isWhite(next.charAt(s))) s++;
                logical.append(next.substring(s));
            }
            // a line that continues into nothing but white space holds no property
            if (logical.length() > 0) parse(logical.toString());
        }
    }

    private void parse(String line) {
        int n = line.length(), keyEnd = 0;
        while (keyEnd < n) {
            char c = line.charAt(keyEnd);
            if (c == '\\') {
                keyEnd += 2;
                continue;
            }
            if (c == '=' || c == ':' || isWhite(c)) break;
            keyEnd++;
        }
        if (keyEnd > n) keyEnd = n;
        int v = keyEnd;
        while (v < n && isWhite(line.charAt(v))) v++;
        if (v < n && (line.charAt(v) == '=' || line.charAt(v) == ':')) v++;
        while (v < n && isWhite(line.charAt(v))) v++;
        put(unescape(line.substring(0, keyEnd)), unescape(line.substring(v)));
    }

    private static String unescape(String s) {
        StringBuffer b = new StringBuffer(s.length());
        for (int i = 0; i < s.length();) {
            char c = s.charAt(i++);
            if (c != '\\') {
                b.append(c);
                continue;
            }
            if (i == s.length()) break;
            c = s.charAt(i++);
            if (c == 'u') {
                int value = 0;
                for (int k = 0; k < 4; k++) {
                    int d = i < s.length() ? Character.digit(s.charAt(i), 16) : -1;
                    if (d < 0 || s.charAt(i) > 'f') throw new IllegalArgumentException("Malformed \\uxxxx encoding.");
                    value = value * 16 + d;
                    i++;
                }
                b.append((char) value);
            } else if (c == 't') {
                b.append('\t');
            } else if (c == 'r') {
                b.append('\r');
            } else if (c == 'n') {
                b.append('\n');
            } else if (c == 'f') {
                b.append('\f');
            } else {
                b.append(c);
            }
        }
        return b.toString();
    }

    // ---- writing ----

    private static final char[] HEX = "0123456789ABCDEF".toCharArray();

    private static void escape(StringBuffer b, String s, boolean allSpaces) {
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
            case ' ':
                if (i == 0 || allSpaces) b.append('\\');
                b.append(' ');
                break;
            case '\\': b.append("\\\\"); break;
            case '\t': b.append("\\t"); break;
            case '\n': b.append("\\n"); break;
            case '\r': b.append("\\r"); break;
            case '\f': b.append("\\f"); break;
            case '=': case ':': case '#': case '!':
                b.append('\\').append(c);
                break;
            default:
                if (c < 0x20 || c > 0x7e) {
                    b.append("\\u").append(HEX[(c >> 12) & 15]).append(HEX[(c >> 8) & 15])
                        .append(HEX[(c >> 4) & 15]).append(HEX[c & 15]);
                } else {
                    b.append(c);
                }
            }
        }
    }

    private static void writeLine(OutputStream out, String s) throws IOException {
        byte[] bytes = new byte[s.length() + 1];
        for (int i = 0; i < s.length(); i++) bytes[i] = (byte) s.charAt(i);
        bytes[s.length()] = '\n';
        out.write(bytes);
    }

    /** @deprecated store reports write failures; this swallows them. */
    public synchronized void save(OutputStream out, String header) {
        try {
            store(out, header);
        } catch (IOException e) {
            // ignored, as documented
        }
    }

    /**
     * The header as comment lines: a line break inside it starts a new comment line, so that a
     * header cannot put a property into the file.
     */
    private static void writeComment(OutputStream out, String header) throws IOException {
        StringBuffer b = new StringBuffer("#");
        for (int i = 0; i < header.length(); i++) {
            char c = header.charAt(i);
            if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < header.length() && header.charAt(i + 1) == '\n') i++;
                writeLine(out, b.toString());
                b.setLength(0);
                if (i + 1 >= header.length() || (header.charAt(i + 1) != '#' && header.charAt(i + 1) != '!'))
                    b.append('#');
            } else if (c > 0xff) {
                b.append("\\u").append(HEX[(c >> 12) & 15]).append(HEX[(c >> 8) & 15])
                    .append(HEX[(c >> 4) & 15]).append(HEX[c & 15]);
            } else {
                b.append(c);
            }
        }
        writeLine(out, b.toString());
    }

    public synchronized void store(OutputStream out, String header) throws IOException {
        if (header != null) writeComment(out, header);
        writeLine(out, "#" + new Date().toString());
        for (Enumeration e = keys(); e.hasMoreElements();) {
            String key = (String) e.nextElement();
            StringBuffer b = new StringBuffer();
            escape(b, key, true);
            b.append('=');
            escape(b, (String) get(key), false);
            writeLine(out, b.toString());
        }
        out.flush();
    }
}
