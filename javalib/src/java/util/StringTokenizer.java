package java.util;

/**
 * Splits a text at delimiter characters. With returnDelims each delimiter is a token of its own;
 * without, runs of delimiters only separate tokens.
 */
public class StringTokenizer implements Enumeration {
    private final String text;
    private String delims;
    private final boolean returnDelims;
    private int position;

    public StringTokenizer(String str, String delim, boolean returnDelims) {
        if (str == null) throw new NullPointerException();
        this.text = str;
        this.delims = delim;
        this.returnDelims = returnDelims;
    }
    public StringTokenizer(String str, String delim) { this(str, delim, false); }
    public StringTokenizer(String str) { this(str, " \t\n\r\f", false); }

    private boolean isDelim(char c) { return delims.indexOf(c) >= 0; }

    private int skipDelims(int from) {
        if (returnDelims) return from;
        while (from < text.length() && isDelim(text.charAt(from))) from++;
        return from;
    }

    private int tokenEnd(int from) {
        int i = from;
        while (i < text.length() && !isDelim(text.charAt(i))) i++;
        if (returnDelims && i == from && i < text.length()) i++;
        return i;
    }

    public boolean hasMoreTokens() { return skipDelims(position) < text.length(); }

    public String nextToken() {
        int start = skipDelims(position);
        if (start >= text.length()) {
            position = start;
            throw new NoSuchElementException();
        }
        position = tokenEnd(start);
        return text.substring(start, position);
    }

    public String nextToken(String delim) {
        delims = delim;
        return nextToken();
    }

    public boolean hasMoreElements() { return hasMoreTokens(); }
    public Object nextElement() { return nextToken(); }

    public int countTokens() {
        int n = 0;
        for (int i = skipDelims(position); i < text.length(); i = skipDelims(tokenEnd(i))) n++;
        return n;
    }
}
